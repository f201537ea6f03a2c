/*
 * Checks the fixed items each file kind's profile holds and the lookups by kind, extension and
 * path. ProfileFor gives a profile whose kind is the same object FileKindOf returns, and
 * ProfileForExtension gives the address of that same profile. The folder and remember settings are
 * checked as pointers to Settings members, so each kind is tied to its own field.
 */
#include <gtest/gtest.h>

#include "pages/DeviceFilePageProfile.h"

namespace veldo {
namespace {

struct ProfileCase {
    FileKindId kind;
    const char* extension;
    const char* updateFilter;
    const char* folderKey;
    std::string Settings::*folder;
    const char* defaultSubFolder;
    const char* rememberKey;
    bool Settings::*remember;
    const char* section;
    const char* prefix;
    // Highest file number the kind allows; protectedUpTo is the last number refused, and nullopt
    // means none is refused.
    int highest;
    std::optional<int> protectedUpTo;
    int localNarrowAbove;
    // nullopt means the device columns never narrow.
    std::optional<int> deviceNarrowAbove;
    const char* addFilter;
    const char* folderTitle;
    const char* editMessage;
};

class Profiles : public testing::TestWithParam<ProfileCase> {};

// Pointer comparisons check identity, not equal contents: every lookup must return the one profile
// object for the kind.
TEST_P(Profiles, HoldTheKindsItems) {
    const auto& c = GetParam();
    const auto& p = ProfileFor(c.kind);
    ASSERT_EQ(p.kind, &FileKindOf(c.kind));
    EXPECT_EQ(p.kind->extension, c.extension);
    EXPECT_EQ(DottedExtension(*p.kind), c.updateFilter);
    EXPECT_STREQ(p.kind->folderKey, c.folderKey);
    EXPECT_EQ(p.kind->folder, c.folder);
    EXPECT_EQ(p.kind->defaultSubFolder, c.defaultSubFolder);
    EXPECT_STREQ(p.kind->rememberKey, c.rememberKey);
    EXPECT_EQ(p.kind->remember, c.remember);
    EXPECT_STREQ(p.kind->rememberedSection, c.section);
    EXPECT_EQ(p.kind->modulePrefix, c.prefix);
    EXPECT_EQ(p.highestNumber, c.highest);
    EXPECT_EQ(p.protectedUpTo, c.protectedUpTo);
    EXPECT_EQ(p.localNarrowAbove, c.localNarrowAbove);
    EXPECT_EQ(p.deviceNarrowAbove, c.deviceNarrowAbove);
    EXPECT_EQ(p.addFilter, c.addFilter);
    EXPECT_EQ(p.folderBrowserTitle, c.folderTitle);
    EXPECT_EQ(p.editMessage, c.editMessage);
    EXPECT_EQ(ProfileForExtension(c.extension), &p);
}

// Configuration allows numbers up to 2 and protects 1, which leaves only 002. Its edit message is
// empty, and the page then shows no dialog.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, Profiles,
    testing::Values(
        ProfileCase{FileKindId::Kit, "kit", ".kit", "KitFolder", &Settings::kitFolder,
                    "Upload/Kit/", "IsRemKitFiles", &Settings::isRemKitFiles, "Kit", "Kit", 100, 50,
                    11, 12, "Kit File(*.kit)|*.kit||", "Please select a folder with kit files",
                    "Please select a kit to edit "},
        ProfileCase{FileKindId::Pattern, "ptn", ".ptn", "PatternFolder", &Settings::patternFolder,
                    "Upload/Ptn/", "IsRemPtnFiles", &Settings::isRemPtnFiles, "Pattern", "Ptn", 100,
                    50, 9, 9, "Pattern File(*.ptn)|*.ptn||",
                    "Please select a folder with pattern files",
                    "Please select a pattern file to edit"},
        ProfileCase{FileKindId::Song, "song", ".song", "SongFolder", &Settings::songFolder,
                    "Upload/Song/", "IsRemSongFiles", &Settings::isRemSongFiles, "Song", "Song",
                    100, std::nullopt, 10, 12, "Song File(*.song)|*.song||",
                    "Please select a folder with song files", "Please select a song file to edit "},
        ProfileCase{FileKindId::Configuration, "map", ".map", "ConfigureFolder",
                    &Settings::configureFolder, "Upload/Map/", "IsRemMapFiles",
                    &Settings::isRemMapFiles, "Key Configuration", "Config", 2, 1, 10, std::nullopt,
                    "Key Mapping File(*.map)|*.map||",
                    "Please select a folder with configure files", ""}));

// Kit, Pattern and Song share the same column sets. Configuration has its own narrowed local set
// and a device set with a Remark column.
TEST(Profiles, ColumnSets) {
    for (auto kind : {FileKindId::Kit, FileKindId::Pattern, FileKindId::Song}) {
        const auto& p = ProfileFor(kind);
        EXPECT_EQ(p.localColumns, "No,50;File Name,150;File Size,106");
        EXPECT_EQ(p.localColumnsNarrowed, "No,50;File Name,150;File Size,89");
        EXPECT_EQ(p.deviceColumns, "No,50;File Name,150;File Size,106");
        EXPECT_EQ(p.deviceColumnsNarrowed, "No,50;File Name,150;File Size,100");
        EXPECT_FALSE(p.deviceRemarkColumn);
    }
    const auto& map = ProfileFor(FileKindId::Configuration);
    EXPECT_EQ(map.localColumns, "No,50;File Name,150;File Size,106");
    EXPECT_EQ(map.localColumnsNarrowed, "No,50;File Name,150;File Size,101");
    EXPECT_EQ(map.deviceColumns, "No,50;File Name,110;File Size,76;Remark,70");
    EXPECT_TRUE(map.deviceRemarkColumn);
}

// Matching ignores letter case but takes the extension without its dot. ".kit" and "" find
// nothing.
TEST(Profiles, LookupByExtensionIgnoresLetterCase) {
    EXPECT_EQ(ProfileForExtension("KIT"), &ProfileFor(FileKindId::Kit));
    EXPECT_EQ(ProfileForExtension("Map"), &ProfileFor(FileKindId::Configuration));
    EXPECT_EQ(ProfileForExtension("bin"), nullptr);
    EXPECT_EQ(ProfileForExtension(""), nullptr);
    EXPECT_EQ(ProfileForExtension(".kit"), nullptr);
}

// Only the file name's last extension counts. "/x.kit/Kit001" has none, and ".kit.bak" ends in
// bak.
TEST(Profiles, LookupByPathTakesTheFileNamesLastExtension) {
    EXPECT_EQ(ProfileForPath("/x/Song001.song"), &ProfileFor(FileKindId::Song));
    EXPECT_EQ(ProfileForPath("Ptn007.old.PTN"), &ProfileFor(FileKindId::Pattern));
    EXPECT_EQ(ProfileForPath("/x.kit/Kit001"), nullptr);
    EXPECT_EQ(ProfileForPath("/x/Kit001.kit.bak"), nullptr);
}

// Only Config002.map gives "user" here. A name outside the Configxxx form, such as X0010.map, also
// gives "default".
TEST(Profiles, ConfigurationRemarkNamesTheDefaultFile) {
    EXPECT_EQ(ConfigurationRemark("Config001.map"), "default");
    EXPECT_EQ(ConfigurationRemark("Config002.map"), "user");
    EXPECT_EQ(ConfigurationRemark("X0010.map"), "default");
}

}  // namespace
}  // namespace veldo
