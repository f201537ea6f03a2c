/*
 * Checks the option rules between the settings profile and the option dialogs. These cover
 * refusing virtual MIDI ports by name, storing port names, reading and writing the five path
 * settings with fallbacks for each value, normalising browsed folders, and reading the Customize
 * flags. Each test works on a fresh Cnfg_Pro.ini in a temporary folder. The Apply and Of pairs
 * copy values from a dialog struct into a Settings object and back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "settings/OptionRules.h"

namespace veldo {
namespace {

using test::TempDir;

TEST(OptionRules, VirtualPortsAreRefusedInAnyLetterCase) {
    struct Case {
        const char* name;
        bool refused;
    };
    // A name is refused when it contains "virtual" anywhere in any letter case, so "xvirtualx"
    // counts. "Virtua l", split by a space, and the empty name do not.
    const Case cases[] = {
        {"VIRTUAL MIDI", true},
        {"loopMIDI virtual port", true},
        {"My ViRtUaL Cable", true},
        {"xvirtualx", true},
        {"USB-MIDI 24:0", false},
        {"Virtua l", false},
        {"", false},
        {"Demo Module", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsVirtualPortName(c.name), c.refused) << c.name;
}

TEST(OptionRules, PortNamesRoundTripAndEmptyNamesAreNotWritten) {
    TempDir dir;
    SettingsProfile profile(dir.file("Cnfg_Pro.ini"));
    // With no settings file yet, both names read back empty.
    EXPECT_EQ(ReadMidiPortNames(profile), MidiPortNames{});
    // An empty output name is left out, so only MidiInName appears under MidiDevice.
    ASSERT_TRUE(WriteMidiPortNames(profile, {"In 1", ""}));
    EXPECT_EQ(profile.GetKeyNames(keys::kMidiDevice), std::vector<std::string>{"MidiInName"});
    ASSERT_TRUE(WriteMidiPortNames(profile, {"In 2", "Out 2"}));
    EXPECT_EQ(ReadMidiPortNames(profile), (MidiPortNames{"In 2", "Out 2"}));
}

// Each of the five values falls back on its own. A stored folder or file that exists is kept. A
// folder that is gone, or a key that is missing, gives the default under the home folder's Upload
// folder.
TEST(OptionRules, PathSettingFallsBackPerValueWithoutWriting) {
    TempDir dir;
    const std::string home = dir.path();
    std::filesystem::create_directories(home + "Mine/Kit");
    // The configuration file must exist on disk for its stored path to be kept.
    const std::string map = dir.write("Mine/My.map", std::string("NMPH"));
    SettingsProfile profile(dir.file("Cnfg_Pro.ini"));
    profile.WriteString(keys::kPathSetting, keys::kPatternFolder, (home + "Gone/").c_str());
    profile.WriteString(keys::kPathSetting, keys::kKitFolder, (home + "Mine/Kit/").c_str());
    profile.WriteString(keys::kPathSetting, keys::kConfigureFile, map.c_str());
    const std::string before = profile.GetString(keys::kPathSetting, keys::kPatternFolder, "");

    const PathSettingValues values = ReadPathSettings(profile, home);
    EXPECT_EQ(values.patternFolder, home + "Upload/Ptn/");  // stored folder no longer exists
    EXPECT_EQ(values.kitFolder, home + "Mine/Kit/");
    EXPECT_EQ(values.songFolder, home + "Upload/Song/");  // missing key
    // ConfigureFolder has no key, so it takes its default even though the kept file lies in
    // another folder; folder and file are not matched against each other.
    EXPECT_EQ(values.configureFolder, home + "Upload/Map/");
    EXPECT_EQ(values.configureFile, map);
    // Reading repairs nothing: the stale folder is still stored afterwards.
    EXPECT_EQ(profile.GetString(keys::kPathSetting, keys::kPatternFolder, ""), before);

    EXPECT_EQ(DefaultPathSettings(home).configureFile, home + "Upload/Map/Config001.map");
}

TEST(OptionRules, PathSettingWritesAndAppliesAllFive) {
    TempDir dir;
    SettingsProfile profile(dir.file("Cnfg_Pro.ini"));
    // The aggregate order is pattern, kit, song, configure folder, configure file, as the checks
    // on each key show.
    const PathSettingValues v{"/p/", "/k/", "/s/", "/m/", "/m/x.map"};
    ASSERT_TRUE(WritePathSettings(profile, v));
    EXPECT_EQ(profile.GetString(keys::kPathSetting, keys::kPatternFolder, ""), "/p/");
    EXPECT_EQ(profile.GetString(keys::kPathSetting, keys::kKitFolder, ""), "/k/");
    EXPECT_EQ(profile.GetString(keys::kPathSetting, keys::kSongFolder, ""), "/s/");
    EXPECT_EQ(profile.GetString(keys::kPathSetting, keys::kConfigureFolder, ""), "/m/");
    EXPECT_EQ(profile.GetString(keys::kPathSetting, keys::kConfigureFile, ""), "/m/x.map");
    Settings s;
    // Applying to a Settings object and reading it back must give the same five values.
    ApplyPathSettings(v, s);
    EXPECT_EQ(PathSettingsOf(s), v);
}

TEST(OptionRules, BrowsedFolderKeepsExactlyOneSlash) {
    // A missing slash is added and a run of trailing slashes folds into one. The root stays "/"
    // and the empty string stays empty.
    EXPECT_EQ(BrowsedFolderValue("/home/a"), "/home/a/");
    EXPECT_EQ(BrowsedFolderValue("/home/a/"), "/home/a/");
    EXPECT_EQ(BrowsedFolderValue("/home/a//"), "/home/a/");
    EXPECT_EQ(BrowsedFolderValue("/"), "/");
    EXPECT_EQ(BrowsedFolderValue(""), "");
    // Browsing twice gives the same value as once.
    EXPECT_EQ(BrowsedFolderValue(BrowsedFolderValue("/x")), "/x/");
}

// A stored "yes" reads as true and "0" as false. An empty IsGetFileInfo value keeps its default
// instead of reading as false.
TEST(OptionRules, CustomizeFlagsComeFromTheFileWithTheirDefaults) {
    TempDir dir;
    SettingsProfile profile(dir.file("Cnfg_Pro.ini"));
    EXPECT_EQ(ReadCustomizeFlags(profile), CustomizeFlags{});
    profile.WriteString(keys::kCustomize, keys::kIsCoverOrg, "yes");
    profile.WriteString(keys::kCustomize, keys::kIsRemKitFiles, "0");
    profile.WriteString(keys::kCustomize, keys::kIsGetFileInfo, "");
    CustomizeFlags expected;
    expected.isCoverOrg = true;
    expected.isRemKitFiles = false;
    EXPECT_EQ(ReadCustomizeFlags(profile), expected);

    // The live values are not what the dialog starts from.
    Settings s;
    s.isRemPtnFiles = false;
    // The flags come only from the file, so the live isRemPtnFiles of false does not reach the
    // result.
    EXPECT_TRUE(ReadCustomizeFlags(profile).isRemPtnFiles);
    ApplyCustomizeFlags(expected, s);
    EXPECT_EQ(CustomizeFlagsOf(s), expected);
}

}  // namespace
}  // namespace veldo
