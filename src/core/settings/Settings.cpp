/*
 * Loads the live Settings at start-up and writes everything back when the program exits. Other
 * helpers cover remembered file lists, the Song page's play folder, the Backup save folder and
 * page splits. The kFileKinds table drives the per-kind folder keys, defaults and remembered lists
 * through member pointers into Settings. WriteSettingsAtExit must open a rebuild before its writes
 * and commit it at the end, so the file is replaced once and any key not written again drops out.
 */
#include "settings/Settings.h"

#include <sys/stat.h>

#include <string>
#include <utility>

#include "common/FileIo.h"
#include "settings/FileKinds.h"
#include "settings/OptionRules.h"

namespace veldo {

namespace {

// One folder level only, as the platform call the file layout comes from: a missing parent
// leaves the folder missing, and later file operations there report their own failures.
void CreateFolderIfMissing(const std::string& folder) {
    // The 0777 mode is reduced by the process umask. The result is ignored because later file
    // operations report their own failures.
    if (!PathExists(folder)) ::mkdir(folder.c_str(), 0777);
}

// A stored path that no longer exists, or none at all, gives way to the default.
std::string ReadExistingPath(const SettingsProfile& profile, const char* key,
                             const std::string& fallback) {
    std::string value = profile.GetString(keys::kPathSetting, key, "");
    // A value that names nothing is cleared so that the fallback below takes its place.
    if (!PathExists(value)) value.clear();
    return value.empty() ? fallback : value;
}

}  // namespace

Settings LoadStartupSettings(const SettingsProfile& profile, const std::string& programFolder) {
    Settings s;
    // The main frame reads the stored flags over their defaults when it is built.
    s.isGetFileInfo = profile.GetBool(keys::kCustomize, keys::kIsGetFileInfo, s.isGetFileInfo);
    s.isCoverOrg = profile.GetBool(keys::kCustomize, keys::kIsCoverOrg, s.isCoverOrg);
    s.isRemPtnFiles = profile.GetBool(keys::kCustomize, keys::kIsRemPtnFiles, s.isRemPtnFiles);
    s.isRemSongFiles = profile.GetBool(keys::kCustomize, keys::kIsRemSongFiles, s.isRemSongFiles);
    s.isRemKitFiles = profile.GetBool(keys::kCustomize, keys::kIsRemKitFiles, s.isRemKitFiles);
    s.isRemMapFiles = profile.GetBool(keys::kCustomize, keys::kIsRemMapFiles, s.isRemMapFiles);

    // A stored "-1" reads as 0xFFFFFFFF, and the cast turns it back into -1, which
    // WriteSettingsAtExit then leaves unwritten.
    s.midiIn = static_cast<int>(profile.GetUInt(keys::kMidiDevice, keys::kMidiIn, 0, 10));
    s.midiOut = static_cast<int>(profile.GetUInt(keys::kMidiDevice, keys::kMidiOut, 0, 10));

    for (const FileKind& kind : kFileKinds)
        s.*kind.folder = ReadExistingPath(profile, kind.folderKey,
                                          programFolder + std::string(kind.defaultSubFolder));
    s.configureFile =
        ReadExistingPath(profile, keys::kConfigureFile,
                         programFolder + kDefaultConfigureFolder + kDefaultConfigureFileName);

    // Folders are only created after every path is resolved, so a stored path that exists is never
    // touched and a default that is missing is made.
    for (const FileKind& kind : kFileKinds) CreateFolderIfMissing(s.*kind.folder);

    s.tempo = kStartupTempo;
    // The comparison is exact: only "Synth" selects the synth, and a missing key or any other text
    // means the module.
    s.playThroughSynth = profile.GetString(keys::kSound, keys::kPlayThrough, kPlayThroughModule) ==
                         std::string(kPlayThroughSynth);
    s.soundfont = profile.GetString(keys::kSound, keys::kSoundfont, "");
    s.audioDriver = profile.GetString(keys::kSound, keys::kAudioDriver, "");
    // The backup folder is always derived from programFolder and never read from the file.
    s.backupFolder = programFolder + kBackupFolderName;
    CreateFolderIfMissing(s.backupFolder);

    // Read again with -1 for a missing key: an index that was never stored opens nothing.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    s.openMidiIn = static_cast<int>(profile.GetUInt(keys::kMidiDevice, keys::kMidiIn, kNone, 10));
    s.openMidiOut = static_cast<int>(profile.GetUInt(keys::kMidiDevice, keys::kMidiOut, kNone, 10));
    return s;
}

bool WriteCustomize(SettingsProfile& profile, const Settings& s) {
    // Every flag is written even after a failure; the result is false if any write failed.
    bool ok = profile.WriteBool(keys::kCustomize, keys::kIsGetFileInfo, s.isGetFileInfo);
    ok = profile.WriteBool(keys::kCustomize, keys::kIsCoverOrg, s.isCoverOrg) && ok;
    ok = profile.WriteBool(keys::kCustomize, keys::kIsRemPtnFiles, s.isRemPtnFiles) && ok;
    ok = profile.WriteBool(keys::kCustomize, keys::kIsRemSongFiles, s.isRemSongFiles) && ok;
    ok = profile.WriteBool(keys::kCustomize, keys::kIsRemKitFiles, s.isRemKitFiles) && ok;
    ok = profile.WriteBool(keys::kCustomize, keys::kIsRemMapFiles, s.isRemMapFiles) && ok;
    return ok;
}

bool WriteSound(SettingsProfile& profile, const Settings& s) {
    // Only the two PlayThrough words are ever written, matching the exact comparison at load.
    bool ok = profile.WriteString(keys::kSound, keys::kPlayThrough,
                                  s.playThroughSynth ? kPlayThroughSynth : kPlayThroughModule);
    ok = profile.WriteString(keys::kSound, keys::kSoundfont, s.soundfont.c_str()) && ok;
    ok = profile.WriteString(keys::kSound, keys::kAudioDriver, s.audioDriver.c_str()) && ok;
    return ok;
}

std::vector<std::string> ReadRememberedFiles(const SettingsProfile& profile, const char* section) {
    std::vector<std::string> paths;
    // GetKeyValues has already replaced each repeated key's value with its first line's value; the
    // key names themselves are not needed here.
    for (auto& [key, path] : profile.GetKeyValues(section))
        if (PathExists(path)) paths.push_back(std::move(path));
    return paths;
}

bool WriteRememberedFiles(SettingsProfile& profile, const char* section,
                          const std::vector<std::string>& paths) {
    bool ok = true;
    // Keys are 1-based: {"a.ptn", "b.ptn"} becomes "1"=a.ptn and "2"=b.ptn.
    for (std::size_t i = 0; i < paths.size(); ++i)
        ok = profile.WriteString(section, std::to_string(i + 1).c_str(), paths[i].c_str()) && ok;
    return ok;
}

std::string ReadFolderForPlaySongs(const SettingsProfile& profile,
                                   const std::string& programFolder) {
    std::string folder = profile.GetString(keys::kPathSetting, keys::kFolderForPlaySongs, "");
    // The fallback is the pattern folder, and this function writes nothing back.
    if (!IsDirectory(folder)) folder = programFolder + kDefaultPatternFolder;
    return folder;
}

std::string ReadBackupSaveFolder(SettingsProfile& profile, const std::string& programFolder) {
    std::string folder = profile.GetString(keys::kBackup, keys::kSaveFolder, "");
    if (!IsDirectory(folder)) {
        folder = programFolder + kBackupFolderName;
        // The result of this write is not checked, and the fallback folder is returned either way.
        profile.WriteString(keys::kBackup, keys::kSaveFolder, folder.c_str());
    }
    return folder;
}

std::vector<int> ReadPageSplit(const SettingsProfile& profile, const char* key) {
    const std::string text = profile.GetString(keys::kWindow, key, "");
    // Only the first comma splits, so "12,3,4" leaves "3,4" as the second part, which fails the
    // digit test below and yields nothing.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return {};
    const std::string first = text.substr(0, comma);
    const std::string second = text.substr(comma + 1);
    const auto number = [](const std::string& digits) {
        // At most five digits: a height of the screen, not an overflow.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        // Five digits keep stoi at or below 99999, inside int range. For example, "320,480" yields
        // {320, 480}, while "0,480" or "123456,1" yields nothing.
        return std::stoi(digits);
    };
    const int lists = number(first);
    const int editor = number(second);
    if (lists <= 0 || editor <= 0) return {};
    return {lists, editor};
}

bool WriteSettingsAtExit(SettingsProfile& profile, const Settings& s, const ExitState& pages,
                         const std::string& programFolder) {
    // This starts an empty in-memory document. Every write below goes there instead of to disk,
    // and anything not written again is absent from the new file.
    profile.BeginRebuild();
    WriteCustomize(profile, s);

    // A page's local list, when its remember flag is set.
    const auto writeList = [&](FileKindId id) {
        const FileKind& kind = FileKindOf(id);
        // With the remember flag off, the section is never written and the list is forgotten.
        if (s.*kind.remember)
            WriteRememberedFiles(profile, kind.rememberedSection,
                                 pages.localFiles[static_cast<std::size_t>(kind.page)]);
    };
    writeList(FileKindId::Kit);

    writeList(FileKindId::Pattern);
    // An index below 0 stands for a key that was never stored: it stays missing.
    if (s.midiIn >= 0) profile.WriteInt(keys::kMidiDevice, keys::kMidiIn, s.midiIn, 10);
    if (s.midiOut >= 0) profile.WriteInt(keys::kMidiDevice, keys::kMidiOut, s.midiOut, 10);
    WriteMidiPortNames(profile, {pages.midiInName, pages.midiOutName});
    profile.WriteString(keys::kPathSetting, keys::kPatternFolder, s.patternFolder.c_str());
    profile.WriteString(keys::kPathSetting, keys::kSongFolder, s.songFolder.c_str());
    profile.WriteString(keys::kPathSetting, keys::kKitFolder, s.kitFolder.c_str());
    profile.WriteString(keys::kPathSetting, keys::kConfigureFolder, s.configureFolder.c_str());
    profile.WriteString(keys::kPathSetting, keys::kConfigureFile, s.configureFile.c_str());

    writeList(FileKindId::Song);
    profile.WriteString(keys::kPathSetting, keys::kFolderForPlaySongs,
                        pages.folderForPlaySongs.c_str());

    writeList(FileKindId::Configuration);

    // An empty Backup page folder is replaced by programFolder plus "Backup/".
    const std::string saveFolder =
        pages.backupSaveFolder.empty() ? programFolder + kBackupFolderName : pages.backupSaveFolder;
    profile.WriteBool(keys::kBackup, keys::kIsCustom, pages.backupIsCustom);
    profile.WriteString(keys::kBackup, keys::kSaveFolder, saveFolder.c_str());
    profile.WriteInt(keys::kBackup, keys::kDisplayIndex, pages.backupDisplayIndex, 10);

    // When all three Sound values are at their defaults, section Sound is left out, and the next
    // load reads those same defaults.
    if (s.playThroughSynth || !s.soundfont.empty() || !s.audioDriver.empty())
        WriteSound(profile, s);

    // pageSplits and kPageSplitKeys share page order, so index page picks the matching key.
    for (std::size_t page = 0; page < pages.pageSplits.size(); ++page) {
        const std::vector<int>& split = pages.pageSplits[page];
        // A split that is not exactly two positive heights leaves its key out, the same case in
        // which ReadPageSplit returns nothing.
        if (split.size() != 2 || split[0] <= 0 || split[1] <= 0) continue;
        const std::string text = std::to_string(split[0]) + "," + std::to_string(split[1]);
        profile.WriteString(keys::kWindow, keys::kPageSplitKeys[page], text.c_str());
    }

    // Writes into the rebuild cannot fail; only the replace of the file can.
    return profile.CommitRebuild();
}

}  // namespace veldo
