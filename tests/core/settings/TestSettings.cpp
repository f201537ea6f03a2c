/*
 * Checks the settings read at start-up and rewritten at exit. LoadStartupSettings only reads
 * Cnfg_Pro.ini and keeps stored folders and files that still exist. Anything else falls back to
 * defaults under the program folder, and folders are created only one level deep. The
 * remembered-file lists, the folder for playing songs and the backup save folder have their own
 * readers; only the backup reader writes a repair back. WriteSettingsAtExit replaces the whole
 * file at once in a fixed section order, dropping sections it no longer writes and the lists whose
 * remember flag is off.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "common/FileIo.h"
#include "settings/FileKinds.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo {
namespace {

// Reads raw bytes so that the exact file text, line ends included, can be compared.
std::string ReadText(const std::string& path) {
    const Bytes bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A program folder with its settings file, as start-up sees it.
struct ProgramFolder {
    // Members are initialised in declaration order, so dir must come first: root, ini and profile
    // are all built from it.
    test::TempDir dir;
    // root ends in a slash, so paths below it are formed by plain concatenation.
    std::string root = dir.path();
    std::string ini = dir.file("Cnfg_Pro.ini");
    // The profile is bound to the path before the file exists. Tests write the file later and the
    // profile reads what is on disk at that time.
    SettingsProfile profile{ini};

    // Creates the folder and its parents, then returns its full path with any trailing slash given
    // in relative.
    std::string Folder(const std::string& relative) const {
        std::filesystem::create_directories(root + relative);
        return root + relative;
    }
};

TEST(StartupSettings, FirstRunWithoutSettingsOrUploadFolderTakesTheDefaults) {
    ProgramFolder home;
    const Settings s = LoadStartupSettings(home.profile, home.root);

    EXPECT_EQ(s.patternFolder, home.root + "Upload/Ptn/");
    EXPECT_EQ(s.kitFolder, home.root + "Upload/Kit/");
    EXPECT_EQ(s.songFolder, home.root + "Upload/Song/");
    EXPECT_EQ(s.configureFolder, home.root + "Upload/Map/");
    EXPECT_EQ(s.configureFile, home.root + "Upload/Map/Config001.map");
    // One level only: without Upload the data folders cannot be made.
    EXPECT_FALSE(PathExists(home.root + "Upload"));
    // Backup sits directly under the program folder, so unlike the data folders it can be created.
    EXPECT_EQ(s.backupFolder, home.root + "Backup/");
    EXPECT_TRUE(IsDirectory(home.root + "Backup"));

    // In flag order, isGetFileInfo defaults on, isCoverOrg off, and all four remember flags on.
    EXPECT_EQ((std::vector<bool>{s.isGetFileInfo, s.isCoverOrg, s.isRemPtnFiles, s.isRemSongFiles,
                                 s.isRemKitFiles, s.isRemMapFiles}),
              (std::vector<bool>{true, false, true, true, true, true}));
    // midiIn and midiOut are the preselected device indexes. openMidiIn and openMidiOut are the
    // ports to open, where -1 means none because no index is stored.
    EXPECT_EQ(s.midiIn, 0);
    EXPECT_EQ(s.midiOut, 0);
    EXPECT_EQ(s.openMidiIn, -1);  // no port is opened
    EXPECT_EQ(s.openMidiOut, -1);
    EXPECT_EQ(s.tempo, 100u);
    EXPECT_EQ(s.fullPathText, "");
    EXPECT_FALSE(PathExists(home.ini));  // start-up only reads the settings file
}

TEST(StartupSettings, CreatesTheDataFoldersBelowAnExistingUploadFolder) {
    ProgramFolder home;
    // Only Upload itself must exist; the four data folders below it are then created.
    home.Folder("Upload/");
    const Settings s = LoadStartupSettings(home.profile, home.root);
    for (const auto& folder : {s.patternFolder, s.kitFolder, s.songFolder, s.configureFolder})
        EXPECT_TRUE(IsDirectory(folder)) << folder;
    EXPECT_FALSE(PathExists(s.configureFile));  // the file is never created
}

TEST(StartupSettings, KeepsStoredPathsThatExistAndDropsThoseThatDoNot) {
    ProgramFolder home;
    const std::string ptn = home.Folder("mine/ptn/");
    const std::string kit = home.Folder("mine/kit/");
    const std::string map = home.Folder("mine/map/");
    const std::string file = map + "Config002.map";
    home.dir.write("mine/map/Config002.map", std::string("x"));
    // SongFolder names a folder never made and ConfigureFile a file never written, so both must
    // fall back. The other three stored folders exist and are kept.
    home.dir.write("Cnfg_Pro.ini",
                   "[PathSetting]\n"
                   "PatternFolder=" +
                       ptn +
                       "\n"
                       "KitFolder=" +
                       kit +
                       "\n"
                       "SongFolder=" +
                       home.root +
                       "gone/\n"
                       "ConfigureFolder=" +
                       map +
                       "\n"
                       "ConfigureFile=" +
                       map + "Config009.map\n");
    Settings s = LoadStartupSettings(home.profile, home.root);
    EXPECT_EQ(s.patternFolder, ptn);
    EXPECT_EQ(s.kitFolder, kit);
    EXPECT_EQ(s.songFolder, home.root + "Upload/Song/");
    EXPECT_EQ(s.configureFolder, map);
    // A missing configuration file gives the default file, which need not exist either.
    EXPECT_EQ(s.configureFile, home.root + "Upload/Map/Config001.map");

    // Once the stored file exists, the next start-up keeps it.
    home.profile.WriteString(keys::kPathSetting, keys::kConfigureFile, file.c_str());
    s = LoadStartupSettings(home.profile, home.root);
    EXPECT_EQ(s.configureFile, file);
}

TEST(StartupSettings, ReadsTheStoredMidiIndexesAndCustomizeFlags) {
    ProgramFolder home;
    // MidiIn=3 is both preselected and opened. An empty IsRemKitFiles keeps its default of true,
    // while "0" and "false" turn the other flags off.
    home.dir.write("Cnfg_Pro.ini",
                   "[MidiDevice]\nMidiIn=3\n"
                   "[Customize]\nIsGetFileInfo=0\nIsCoverOrg=yes\nIsRemPtnFiles=false\n"
                   "IsRemSongFiles=0\nIsRemKitFiles=\nIsRemMapFiles=0\n");
    const Settings s = LoadStartupSettings(home.profile, home.root);
    EXPECT_EQ(s.midiIn, 3);
    EXPECT_EQ(s.openMidiIn, 3);
    // MidiOut missing: the first device is preselected, but nothing is opened.
    EXPECT_EQ(s.midiOut, 0);
    EXPECT_EQ(s.openMidiOut, -1);
    EXPECT_EQ((std::vector<bool>{s.isGetFileInfo, s.isCoverOrg, s.isRemPtnFiles, s.isRemSongFiles,
                                 s.isRemKitFiles, s.isRemMapFiles}),
              (std::vector<bool>{false, true, false, false, true, false}));
}

TEST(StartupSettings, StoredIsCoverOrgReadsByTheBooleanRule) {
    // "TRUE", "yes" and a non-zero number read as true. "false" reads as false, and an empty value
    // gives the default, false.
    const std::pair<const char*, bool> cases[] = {
        {"TRUE", true}, {"yes", true}, {"7", true}, {"false", false}, {"", false}};
    for (const auto& [stored, expected] : cases) {
        // Each case gets a fresh folder, so no earlier case's file is read.
        ProgramFolder home;
        home.dir.write("Cnfg_Pro.ini", std::string("[Customize]\nIsCoverOrg=") + stored + "\n");
        EXPECT_EQ(LoadStartupSettings(home.profile, home.root).isCoverOrg, expected) << stored;
    }
}

TEST(RememberedFiles, WritesKeysOneToNAndReadsBackOnlyFilesThatExist) {
    ProgramFolder home;
    const std::vector<std::string> files = {home.dir.write("Kit001.kit", std::string("a")),
                                            home.dir.write("Kit002.kit", std::string("b")),
                                            home.dir.write("Kit003.kit", std::string("c"))};
    // Keys are numbered from 1 in list order.
    ASSERT_TRUE(WriteRememberedFiles(home.profile, keys::kKit, files));
    EXPECT_EQ(ReadText(home.ini),
              "[Kit]\n1=" + files[0] + "\n2=" + files[1] + "\n3=" + files[2] + "\n");

    std::filesystem::remove(files[1]);  // deleted between runs
    // The deleted file is skipped, giving two entries. A section never written gives an empty
    // list.
    EXPECT_EQ(ReadRememberedFiles(home.profile, keys::kKit),
              (std::vector<std::string>{files[0], files[2]}));
    EXPECT_TRUE(ReadRememberedFiles(home.profile, keys::kSong).empty());
}

TEST(RememberedFiles, ReadsInTheOrderTheKeysStandInTheFile) {
    ProgramFolder home;
    const auto a = home.dir.write("a.ptn", std::string("a"));
    const auto b = home.dir.write("b.ptn", std::string("b"));
    // Keys are read in the order they stand in the file, not by their numbers, so "7" comes before
    // "2". The empty "x=" entry yields nothing.
    home.dir.write("Cnfg_Pro.ini", "[Pattern]\n7=" + b + "\nx=\n2=" + a + "\n");
    EXPECT_EQ(ReadRememberedFiles(home.profile, keys::kPattern), (std::vector<std::string>{b, a}));
}

TEST(RememberedFiles, EmptyListWritesNothing) {
    ProgramFolder home;
    // An empty list does not even create the settings file, yet still reports success.
    EXPECT_TRUE(WriteRememberedFiles(home.profile, keys::kSong, {}));
    EXPECT_FALSE(PathExists(home.ini));
}

TEST(FolderForPlaySongs, FallsBackToThePatternDefaultWithoutWritingIt) {
    ProgramFolder home;
    const std::string fallback = home.root + "Upload/Ptn/";
    // With no key, the fallback is the default pattern folder.
    EXPECT_EQ(ReadFolderForPlaySongs(home.profile, home.root), fallback);

    const std::string stored = "[PathSetting]\nFolderForPlaySongs=" + home.root + "gone/\n";
    home.dir.write("Cnfg_Pro.ini", stored);
    EXPECT_EQ(ReadFolderForPlaySongs(home.profile, home.root), fallback);
    // The stale value is left in the file byte for byte.
    EXPECT_EQ(ReadText(home.ini), stored);

    // A file is no folder to play from.
    const auto file = home.dir.write("notafolder", std::string("x"));
    home.dir.write("Cnfg_Pro.ini", "[PathSetting]\nFolderForPlaySongs=" + file + "\n");
    EXPECT_EQ(ReadFolderForPlaySongs(home.profile, home.root), fallback);

    const std::string songs = home.Folder("songs/");
    home.dir.write("Cnfg_Pro.ini", "[PathSetting]\nFolderForPlaySongs=" + songs + "\n");
    EXPECT_EQ(ReadFolderForPlaySongs(home.profile, home.root), songs);
}

TEST(BackupSaveFolder, RepairsAMissingFolderAndWritesItBackAtOnce) {
    ProgramFolder home;
    home.dir.write("Cnfg_Pro.ini", "[Backup]\nIsCustom=1\nSaveFolder=" + home.root + "gone/\n");
    const std::string fallback = home.root + "Backup/";
    // A stored folder that is gone is replaced by Backup/ under the program folder and written
    // back at once. Other keys in the section, such as IsCustom, stay as they were.
    EXPECT_EQ(ReadBackupSaveFolder(home.profile, home.root), fallback);
    EXPECT_EQ(ReadText(home.ini), "[Backup]\nIsCustom=1\nSaveFolder=" + fallback + "\n");

    const std::string mine = home.Folder("mybackups/");
    const std::string stored = "[Backup]\nSaveFolder=" + mine + "\n";
    home.dir.write("Cnfg_Pro.ini", stored);
    EXPECT_EQ(ReadBackupSaveFolder(home.profile, home.root), mine);
    // A folder that exists causes no write, so the file text is unchanged.
    EXPECT_EQ(ReadText(home.ini), stored);
}

TEST(BackupSaveFolder, EmptyValueIsRepairedToo) {
    ProgramFolder home;
    EXPECT_EQ(ReadBackupSaveFolder(home.profile, home.root), home.root + "Backup/");
    // With no file at all, the read creates one holding just the repaired SaveFolder.
    EXPECT_EQ(ReadText(home.ini), "[Backup]\nSaveFolder=" + home.root + "Backup/\n");
}

// Two flags are turned on, MIDI indexes are 2 and 1, and the paths under /d need not exist,
// because these values are only written.
Settings SampleSettings() {
    Settings s;
    s.isGetFileInfo = true;
    s.isCoverOrg = true;
    s.midiIn = 2;
    s.midiOut = 1;
    s.patternFolder = "/d/ptn/";
    s.kitFolder = "/d/kit/";
    s.songFolder = "/d/song/";
    s.configureFolder = "/d/map/";
    s.configureFile = "/d/map/Config002.map";
    return s;
}

// localFiles is indexed by page: 0 pattern, 1 song, 2 kit and 3 configuration, as the sections
// written below bear out.
ExitState SampleExitState() {
    ExitState e;
    e.localFiles = {{{"/d/ptn/Ptn001.ptn"},
                     {"/d/song/Song001.song"},
                     {"/d/kit/Kit051.kit", "/d/kit/Kit052.kit"},
                     {"/d/map/Config002.map"}}};
    e.folderForPlaySongs = "/d/ptn/";
    e.backupIsCustom = true;
    e.backupSaveFolder = "/d/backup/";
    e.backupDisplayIndex = 3;
    return e;
}

TEST(ExitRebuild, WritesAFreshFileInTheOrderThePagesClose) {
    ProgramFolder home;
    // The old file holds a section that is no longer written and a kit list with a stale fifth
    // entry. Both vanish because the whole file is replaced, not edited.
    home.dir.write("Cnfg_Pro.ini", "[Obsolete]\nx=1\n[Kit]\n1=/old.kit\n5=/stale.kit\n");
    ASSERT_TRUE(WriteSettingsAtExit(home.profile, SampleSettings(), SampleExitState(), home.root));
    // The section order does not depend on the old file. Within PathSetting, SongFolder comes
    // before KitFolder. There is no Sound or Window section because both are at their defaults or
    // empty.
    EXPECT_EQ(ReadText(home.ini),
              "[Customize]\n"
              "IsGetFileInfo=1\n"
              "IsCoverOrg=1\n"
              "IsRemPtnFiles=1\n"
              "IsRemSongFiles=1\n"
              "IsRemKitFiles=1\n"
              "IsRemMapFiles=1\n"
              "\n"
              "[Kit]\n"
              "1=/d/kit/Kit051.kit\n"
              "2=/d/kit/Kit052.kit\n"
              "\n"
              "[Pattern]\n"
              "1=/d/ptn/Ptn001.ptn\n"
              "\n"
              "[MidiDevice]\n"
              "MidiIn=2\n"
              "MidiOut=1\n"
              "\n"
              "[PathSetting]\n"
              "PatternFolder=/d/ptn/\n"
              "SongFolder=/d/song/\n"
              "KitFolder=/d/kit/\n"
              "ConfigureFolder=/d/map/\n"
              "ConfigureFile=/d/map/Config002.map\n"
              "FolderForPlaySongs=/d/ptn/\n"
              "\n"
              "[Song]\n"
              "1=/d/song/Song001.song\n"
              "\n"
              "[Key Configuration]\n"
              "1=/d/map/Config002.map\n"
              "\n"
              "[Backup]\n"
              "IsCustom=1\n"
              "SaveFolder=/d/backup/\n"
              "DisplayIndex=3\n");
    // The profile leaves rebuilding mode, and the folder holds only the settings file, so no
    // temporary file is left behind.
    EXPECT_FALSE(home.profile.IsRebuilding());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.root),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ExitRebuild, ListsWhoseRememberFlagIsOffAreLeftOut) {
    struct Case {
        bool Settings::*flag;
        const char* section;
    };
    const Case cases[] = {{&Settings::isRemKitFiles, "Kit"},
                          {&Settings::isRemPtnFiles, "Pattern"},
                          {&Settings::isRemSongFiles, "Song"},
                          {&Settings::isRemMapFiles, "Key Configuration"}};
    for (const auto& c : cases) {
        ProgramFolder home;
        Settings s = SampleSettings();
        // The member pointer turns off one remember flag per case. Only that list's section drops
        // out, while all six Customize keys, including the off flag, and MidiDevice are still
        // written.
        s.*c.flag = false;
        ASSERT_TRUE(WriteSettingsAtExit(home.profile, s, SampleExitState(), home.root));
        const std::string text = ReadText(home.ini);
        for (const auto& other : cases) {
            const bool present =
                text.find(std::string("[") + other.section + "]") != std::string::npos;
            EXPECT_EQ(present, other.section != c.section)
                << c.section << " off, " << other.section;
        }
        EXPECT_EQ(home.profile.GetKeyNames(keys::kCustomize).size(), 6u);
        EXPECT_NE(text.find("[MidiDevice]"), std::string::npos);
    }
}

TEST(ExitRebuild, EmptySaveFolderIsWrittenAsTheDefault) {
    ProgramFolder home;
    ExitState e = SampleExitState();
    e.backupSaveFolder.clear();
    e.backupIsCustom = false;
    e.backupDisplayIndex = 0;
    ASSERT_TRUE(WriteSettingsAtExit(home.profile, SampleSettings(), e, home.root));
    // An empty save folder is written as Backup/ under the program folder rather than as an empty
    // value.
    EXPECT_EQ(home.profile.GetString(keys::kBackup, keys::kSaveFolder, ""), home.root + "Backup/");
    // The defaults passed here differ from the expected values, so passing checks show the values
    // came from the file.
    EXPECT_FALSE(home.profile.GetBool(keys::kBackup, keys::kIsCustom, true));
    EXPECT_EQ(home.profile.GetUInt(keys::kBackup, keys::kDisplayIndex, 9, 10), 0u);
}

// The chosen ports' names go into the same one replace, beside their indexes.
TEST(ExitRebuild, PortNamesFollowTheIndexes) {
    ProgramFolder home;
    ExitState e = SampleExitState();
    e.midiInName = "VELDO PRO MIDI 1";
    e.midiOutName = "VELDO PRO MIDI 2";
    ASSERT_TRUE(WriteSettingsAtExit(home.profile, SampleSettings(), e, home.root));
    // The port names are appended after the two indexes.
    EXPECT_EQ(home.profile.GetKeyNames(keys::kMidiDevice),
              (std::vector<std::string>{"MidiIn", "MidiOut", "MidiInName", "MidiOutName"}));
    EXPECT_EQ(home.profile.GetString(keys::kMidiDevice, "MidiOutName", ""), "VELDO PRO MIDI 2");
    EXPECT_EQ(test::FolderContents(home.root), (std::vector<std::string>{"Cnfg_Pro.ini"}));
}

// The built-in drum synth's section: what the players play through, the soundfont and the sound
// system, read at start-up and written at exit only when one of them is not its default.
TEST(ExitRebuild, TheSoundSectionComesBackAndIsLeftOutAtItsDefaults) {
    struct Case {
        const char* stored;
        bool synth;
        const char* soundfont;
        const char* driver;
    };
    // PlayThrough must be exactly "Synth"; lower-case "synth" reads as not using the synth. A
    // soundfont alone is enough for the section to be written back.
    const Case cases[] = {
        {"", false, "", ""},
        {"[Sound]\nPlayThrough=Synth\n", true, "", ""},
        {"[Sound]\nPlayThrough=Module\nSoundfont=/k/Kit.sf2\nAudioDriver=alsa\n", false,
         "/k/Kit.sf2", "alsa"},
        {"[Sound]\nPlayThrough=synth\n", false, "", ""},
    };
    for (const Case& c : cases) {
        ProgramFolder home;
        home.dir.write("Cnfg_Pro.ini", std::string(c.stored));
        const Settings s = LoadStartupSettings(home.profile, home.root);
        EXPECT_EQ(s.playThroughSynth, c.synth) << c.stored;
        EXPECT_EQ(s.soundfont, c.soundfont) << c.stored;
        EXPECT_EQ(s.audioDriver, c.driver) << c.stored;

        ASSERT_TRUE(WriteSettingsAtExit(home.profile, s, SampleExitState(), home.root));
        const Settings again = LoadStartupSettings(home.profile, home.root);
        EXPECT_EQ(again.playThroughSynth, c.synth) << c.stored;
        EXPECT_EQ(again.soundfont, c.soundfont) << c.stored;
        EXPECT_EQ(again.audioDriver, c.driver) << c.stored;
        // Only the synth choice and the soundfont are checked here, since every case with a driver
        // also has a soundfont.
        const bool defaults = !c.synth && std::string(c.soundfont).empty();
        EXPECT_EQ(home.profile.GetKeyNames(keys::kSound).empty(), defaults) << c.stored;
    }
}

// How each device file page is shared between its lists and its editor: written at exit for
// the pages that have a split, read back only as two positive heights.
TEST(ExitRebuild, PageSplitsComeBackAndOddValuesAreIgnored) {
    ProgramFolder home;
    ExitState e = SampleExitState();
    e.pageSplits[0] = {180, 420};
    e.pageSplits[2] = {300, 1};
    e.pageSplits[3] = {0, 500};  // no height: not written
    ASSERT_TRUE(WriteSettingsAtExit(home.profile, SampleSettings(), e, home.root));
    // Page 0 is Pattern and page 2 is Kit, which gives the key names. {300, 1} is kept because
    // both heights are positive, and page 1 has no split.
    EXPECT_EQ(home.profile.GetKeyNames(keys::kWindow),
              (std::vector<std::string>{"PatternSplit", "KitSplit"}));
    EXPECT_EQ(ReadPageSplit(home.profile, "PatternSplit"), (std::vector<int>{180, 420}));
    EXPECT_EQ(ReadPageSplit(home.profile, "KitSplit"), (std::vector<int>{300, 1}));
    EXPECT_TRUE(ReadPageSplit(home.profile, "SongSplit").empty());

    struct Case {
        const char* stored;
        std::vector<int> read;
    };
    // A split reads only as two positive integers joined by one comma. A missing part, zero, a
    // sign, a stray letter, a third value or a height as large as 123456 each give an empty
    // result.
    const Case cases[] = {
        {"250,350", {250, 350}}, {"250", {}},    {"250,", {}},    {",350", {}},
        {"0,350", {}},           {"-5,350", {}}, {"25a,350", {}}, {"123456,350", {}},
        {"250,350,9", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(home.profile.WriteString(keys::kWindow, "SongSplit", c.stored));
        EXPECT_EQ(ReadPageSplit(home.profile, "SongSplit"), c.read) << c.stored;
    }
}

TEST(ExitRebuild, ADeletedRememberedFileLeavesTheFileAtTheNextExit) {
    ProgramFolder home;
    const auto kept = home.dir.write("Kit051.kit", std::string("a"));
    const auto deleted = home.dir.write("Kit052.kit", std::string("b"));
    Settings s = LoadStartupSettings(home.profile, home.root);
    ExitState e;
    // The kit list is reached through the Kit kind's page, so this test follows the page table.
    std::vector<std::string>& kits = e.localFiles[FileKindOf(FileKindId::Kit).page];
    kits = {deleted, kept};
    ASSERT_TRUE(WriteSettingsAtExit(home.profile, s, e, home.root));

    std::filesystem::remove(deleted);
    s = LoadStartupSettings(home.profile, home.root);
    // The deleted file is dropped on reading, and that shortened list is what the next exit
    // writes, so the kept file moves to key 1.
    kits = ReadRememberedFiles(home.profile, keys::kKit);
    EXPECT_EQ(kits, std::vector<std::string>{kept});
    ASSERT_TRUE(WriteSettingsAtExit(home.profile, s, e, home.root));
    EXPECT_EQ(home.profile.GetKeyNames(keys::kKit), std::vector<std::string>{"1"});
    EXPECT_EQ(home.profile.GetString(keys::kKit, "1", ""), kept);
}

TEST(ExitRebuild, SettingsSurviveARoundTrip) {
    ProgramFolder home;
    Settings s = SampleSettings();
    s.patternFolder = home.Folder("p/");
    s.kitFolder = home.Folder("k/");
    s.songFolder = home.Folder("s/");
    s.configureFolder = home.Folder("m/");
    s.configureFile = home.dir.write("m/Config002.map", std::string("x"));
    s.isRemSongFiles = false;
    ASSERT_TRUE(WriteSettingsAtExit(home.profile, s, SampleExitState(), home.root));

    const Settings back = LoadStartupSettings(home.profile, home.root);
    EXPECT_EQ(back.patternFolder, s.patternFolder);
    EXPECT_EQ(back.kitFolder, s.kitFolder);
    EXPECT_EQ(back.songFolder, s.songFolder);
    EXPECT_EQ(back.configureFolder, s.configureFolder);
    EXPECT_EQ(back.configureFile, s.configureFile);
    EXPECT_EQ(back.midiIn, 2);
    // The stored MidiOut of 1 is also opened on the next start-up.
    EXPECT_EQ(back.openMidiOut, 1);
    EXPECT_TRUE(back.isCoverOrg);
    EXPECT_FALSE(back.isRemSongFiles);
}

TEST(ExitRebuild, FailedReplaceReportsFailure) {
    ProgramFolder home;
    std::filesystem::create_directory(home.ini);  // nothing can replace a folder
    // A folder at the settings path cannot be replaced, so the rebuild fails. The folder stays,
    // and the profile still leaves rebuilding mode.
    EXPECT_FALSE(WriteSettingsAtExit(home.profile, SampleSettings(), SampleExitState(), home.root));
    EXPECT_TRUE(IsDirectory(home.ini));
    EXPECT_FALSE(home.profile.IsRebuilding());
}

}  // namespace
}  // namespace veldo
