/*
 * Checks how a download path is judged against a file kind's naming rule. RuleBaseName cuts the
 * name out of the path, FollowsNameRule and FileNumberOf test it and read its number, and
 * CheckDownloadName turns the outcome into the Status a download shows. Each table case checks the
 * rule first and the protected numbers only after it, so a name that breaks the rule gets the rule
 * message rather than the protection one.
 */
#include <gtest/gtest.h>

#include "pages/FileNameRule.h"

namespace veldo {
namespace {

// The cut uses the last slash and the last dot of the whole path, so a dot in a folder name is
// ignored and only the final extension goes: "Kit051.old.kit" keeps "Kit051.old", and a name that
// is only an extension leaves nothing.
TEST(FileNameRule, BaseNameIsAfterTheLastSlashUpToTheLastDot) {
    EXPECT_EQ(RuleBaseName("/home/u/Upload/Kit/Kit051.kit"), "Kit051");
    EXPECT_EQ(RuleBaseName("/a.b/Kit051.old.kit"), "Kit051.old");
    EXPECT_EQ(RuleBaseName("/a.b/Kit051"), "Kit051");
    EXPECT_EQ(RuleBaseName("Song001.song"), "Song001");
    EXPECT_EQ(RuleBaseName("/a/.kit"), "");
}

// One row of the table: `number` is checked only when `followsRule` is true, and an empty
// `message` means an ok Status.
struct DownloadCase {
    FileKindId kind;
    const char* path;
    bool followsRule;
    int number;
    const char* message;  // what a download shows, "" when the file is sent
};

class DownloadNames : public testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadNames, RuleThenProtection) {
    const auto& c = GetParam();
    const auto& profile = ProfileFor(c.kind);
    EXPECT_EQ(FollowsNameRule(profile, c.path), c.followsRule);
    if (c.followsRule) {
        // The number is read only when the rule holds, since the cases that break it carry 0 here.
        EXPECT_EQ(FileNumberOf(c.path), c.number);
    }
    // A well-formed but protected name, such as Kit050 or Config001, follows the rule and still
    // gets a message.
    const Status status = CheckDownloadName(profile, c.path);
    EXPECT_EQ(status.ok(), std::string(c.message).empty());
    // Compared even on success, so an ok Status must carry an empty message.
    EXPECT_EQ(status.message(), c.message);
}

// These texts must match the Status messages byte for byte, including the space before each
// newline.
constexpr char kKitRule[] =
    "The correct format of kit file name is: Kitxxx.kit \nxxx is the file number and can be "
    "001 - 100";
constexpr char kPtnRule[] =
    "The correct format of pattern file name is: Ptnxxx.ptn \nxxx is the file number and can "
    "be 001 - 100";
constexpr char kSongRule[] =
    "The correct format of song file name is: Songxxx.song \nxxx is the file number and can be "
    "001 - 100";
constexpr char kConfigRule[] =
    "The correct format of configure file name is: Configxxx.map \nxxx is the file number and "
    "can be 002 only";
constexpr char kKitProtected[] = "Kit file number[1,50] be protected";
constexpr char kPtnProtected[] = "Pattern file number[1,50] be protected";
constexpr char kConfigProtected[] = "Configure file number must be 002 only";

// Kit050 is protected while Kit051 to Kit100 are sent, and Song has no protected numbers, so
// Song001 goes through. Kit077.kit.bak fails because its base name is Kit077.kit, and both prefix
// and letter case must match exactly, as kit051 and KIT051 show.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, DownloadNames,
    testing::Values(
        DownloadCase{FileKindId::Kit, "/d/Kit050.kit", true, 50, kKitProtected},
        DownloadCase{FileKindId::Kit, "/d/Kit051.kit", true, 51, ""},
        DownloadCase{FileKindId::Kit, "/d/Kit100.kit", true, 100, ""},
        DownloadCase{FileKindId::Kit, "/d/Kit101.kit", false, 0, kKitRule},
        DownloadCase{FileKindId::Kit, "/d/kit051.kit", false, 0, kKitRule},
        DownloadCase{FileKindId::Kit, "/d/KIT051.kit", false, 0, kKitRule},
        DownloadCase{FileKindId::Kit, "/d/Kit05a.kit", false, 0, kKitRule},
        DownloadCase{FileKindId::Kit, "/d/Kit", false, 0, kKitRule},
        // Nothing between prefix and number is looked at, nor the extension.
        DownloadCase{FileKindId::Kit, "/d/Kit my 077.txt", true, 77, ""},
        DownloadCase{FileKindId::Kit, "/d/Kit077.kit.bak", false, 0, kKitRule},
        // '-' counts as a number character; what it reads as decides the rest, and numbers
        // start at 001: below it no file of the module is named.
        DownloadCase{FileKindId::Kit, "/d/Kit-99.kit", false, 0, kKitRule},
        DownloadCase{FileKindId::Kit, "/d/Kit000.kit", false, 0, kKitRule},
        DownloadCase{FileKindId::Kit, "/d/Kit0-5.kit", false, 0, kKitRule},
        // The name travels in a SysEx header: printable ASCII only.
        DownloadCase{FileKindId::Kit,
                     "/d/Kit\xC3\xA9"
                     "077.kit",
                     false, 0, kKitRule},
        DownloadCase{FileKindId::Kit, "/d/Kit\t077.kit", false, 0, kKitRule},
        DownloadCase{FileKindId::Pattern, "/d/Ptn001.ptn", true, 1, kPtnProtected},
        DownloadCase{FileKindId::Pattern, "/d/Ptn051.ptn", true, 51, ""},
        DownloadCase{FileKindId::Pattern, "/d/Kit051.ptn", false, 0, kPtnRule},
        DownloadCase{FileKindId::Song, "/d/Song001.song", true, 1, ""},
        DownloadCase{FileKindId::Song, "/d/Song000.song", false, 0, kSongRule},
        DownloadCase{FileKindId::Song, "/d/Song-01.song", false, 0, kSongRule},
        DownloadCase{FileKindId::Configuration, "/d/Config000.map", false, 0, kConfigRule},
        DownloadCase{FileKindId::Song, "/d/Song100.song", true, 100, ""},
        DownloadCase{FileKindId::Song, "/d/Song101.song", false, 0, kSongRule},
        DownloadCase{FileKindId::Song, "/d/Sng001.song", false, 0, kSongRule},
        DownloadCase{FileKindId::Configuration, "/d/Config001.map", true, 1, kConfigProtected},
        DownloadCase{FileKindId::Configuration, "/d/Config002.map", true, 2, ""},
        DownloadCase{FileKindId::Configuration, "/d/Config003.map", false, 0, kConfigRule},
        DownloadCase{FileKindId::Configuration, "/d/config002.map", false, 0, kConfigRule}));

}  // namespace
}  // namespace veldo
