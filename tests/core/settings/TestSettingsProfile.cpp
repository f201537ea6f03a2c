/*
 * Tests SettingsProfile, which reads and writes named values in sections of a text file at one
 * path. Each test makes a fresh temporary folder, writes the file text itself, builds a profile on
 * that path, then checks the getters' results or reads the file back byte for byte. The tests
 * cover how booleans and numbers are parsed and written, key listing, letter case, long values,
 * caller buffers, null arguments and missing files. They also cover how a write replaces the whole
 * file, and a rebuild mode that keeps writes in memory until CommitRebuild. FilesIn confirms that
 * no temporary file is left beside the target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "common/FileIo.h"
#include "settings/SettingsProfile.h"

namespace veldo {
namespace {

// Keeps every byte as it is, so line endings, blank lines between sections and the final newline
// all count in the comparisons.
std::string ReadText(const std::string& path) {
    const Bytes bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Sorts the names so the result does not depend on the order the folder iterator returns, which
// lets tests compare against a fixed list such as just "a.ini".
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One GetBool case: the text after "IsCoverOrg=", the default passed in, and the result the rule
// must give.
struct BoolCase {
    const char* stored;  // null: the key is missing
    bool defaultValue;
    bool expected;
};

TEST(SettingsProfile, ReadsBooleansByTheFileRule) {
    // Words true and yes match in any letter case, and false, 0 and no read false. Any text
    // starting with a nonzero number reads true, so "2 apples" is true from its leading 2. An
    // empty or blank value gives the default, as the empty cases with opposite defaults show.
    const BoolCase cases[] = {
        {"TRUE", false, true},  {"yes", false, true},    {"YeS", false, true},
        {"7", false, true},     {"-1", false, true},     {"2 apples", false, true},
        {"false", true, false}, {"0", true, false},      {"no", true, false},
        {"", false, false},     {"", true, true},        {"   ", true, true},
        {nullptr, true, true},  {nullptr, false, false},
    };
    for (const auto& c : cases) {
        // A new folder per case, so no case can read a file left by the one before.
        test::TempDir dir;
        const std::string path = dir.file("a.ini");
        // With no stored text the file is never written, so the key is missing because the whole
        // file is.
        if (c.stored) dir.write("a.ini", std::string("[Customize]\nIsCoverOrg=") + c.stored + "\n");
        const SettingsProfile profile(path);
        EXPECT_EQ(profile.GetBool("Customize", "IsCoverOrg", c.defaultValue), c.expected)
            << (c.stored ? c.stored : "(missing)") << " default " << c.defaultValue;
    }
}

// One GetUInt case: the stored text, the base passed to GetUInt, and the number expected.
struct UIntCase {
    std::string stored;
    int base;
    std::uint32_t expected;
};

TEST(SettingsProfile, ReadsUnsignedNumbersInTheHonouredBases) {
    // Base 16 takes an optional 0x, and bases 2 and 8 are honoured. Any other base, 0 included,
    // reads as 10, so "017" at base 0 gives 17, not octal 15. Reading stops at the first character
    // that is not a digit: "0x1F" at base 10 gives 0 and "12abc" gives 12. "-1" wraps to the
    // largest value. For the long case, 63 zeros plus "12" cut to 64 characters leave 63 zeros and
    // "1", which is 1. Only the empty value falls back to the default 9.
    const UIntCase cases[] = {
        {"0x1F", 16, 31u},
        {"1f", 16, 31u},
        {"101", 2, 5u},
        {"17", 8, 15u},
        {"17", 10, 17u},
        {"17", 7, 17u},  // any other base means 10
        {"17", 0, 17u},
        {"017", 0, 17u},
        {"0x1F", 10, 0u},
        {"12abc", 10, 12u},
        {"abc", 10, 0u},
        {"-1", 10, 0xFFFFFFFFu},
        {"4294967295", 10, 0xFFFFFFFFu},
        {"4294967296", 10, 0xFFFFFFFFu},        // saturates as a 32-bit strtoul does
        {std::string(63, '0') + "12", 10, 1u},  // only 64 characters are read
        {"", 10, 9u},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        dir.write("a.ini", "[S]\nk=" + c.stored + "\n");
        const SettingsProfile profile(dir.file("a.ini"));
        EXPECT_EQ(profile.GetUInt("S", "k", 9u, c.base), c.expected)
            << c.stored << " base " << c.base;
    }
    // A file that does not exist gives the default unchanged, here the largest 32-bit value.
    test::TempDir dir;
    const SettingsProfile missing(dir.file("none.ini"));
    EXPECT_EQ(missing.GetUInt("S", "k", 0xFFFFFFFFu, 10), 0xFFFFFFFFu);
}

struct IntCase {
    int value;
    int base;
    const char* text;
};

TEST(SettingsProfile, WritesIntegersInTheirBase) {
    // Bases 2, 8 and 16 write the 32-bit pattern without a sign and in capitals, so -1 becomes 32
    // ones or FFFFFFFF. Base 10 keeps the sign, and any other base writes decimal, which is why 42
    // at base 3 is written "42".
    const IntCase cases[] = {
        {5, 2, "101"},        {0, 2, "0"},
        {1, 2, "1"},          {-1, 2, "11111111111111111111111111111111"},
        {8, 8, "10"},         {255, 16, "FF"},
        {-1, 16, "FFFFFFFF"}, {-5, 10, "-5"},
        {42, 3, "42"},        {0, 10, "0"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        // The file does not exist yet, so the write must create it holding just this one section
        // and key.
        SettingsProfile profile(dir.file("a.ini"));
        ASSERT_TRUE(profile.WriteInt("S", "k", c.value, c.base));
        EXPECT_EQ(ReadText(dir.file("a.ini")), std::string("[S]\nk=") + c.text + "\n")
            << c.value << " base " << c.base;
    }
}

// WriteBool stores 1 or 0. A second key in the same section is added after the first, and reading
// back with the opposite default proves the stored values are used.
TEST(SettingsProfile, WritesBooleansAsOneAndZero) {
    test::TempDir dir;
    SettingsProfile profile(dir.file("a.ini"));
    ASSERT_TRUE(profile.WriteBool("Customize", "IsCoverOrg", true));
    ASSERT_TRUE(profile.WriteBool("Customize", "IsRemKitFiles", false));
    EXPECT_EQ(ReadText(dir.file("a.ini")), "[Customize]\nIsCoverOrg=1\nIsRemKitFiles=0\n");
    EXPECT_TRUE(profile.GetBool("Customize", "IsCoverOrg", false));
    EXPECT_FALSE(profile.GetBool("Customize", "IsRemKitFiles", true));
}

TEST(SettingsProfile, ListsKeyNamesInFileOrderSkippingLinesWithoutKeys) {
    test::TempDir dir;
    // This text mixes CRLF and LF lines and puts spaces and tabs around keys. It also has a line
    // with no '=', one with an empty key, a line starting with ';', a blank line and a key with an
    // empty value, with other sections before and after.
    dir.write("a.ini",
              "[Other]\nx=1\n"
              "[Kit]\r\n"
              "  3 = /c.kit\r\n"
              "\t1\t=/a.kit\r\n"
              "no equals here\r\n"
              "=/orphan.kit\r\n"
              "; 9=/commented.kit\r\n"
              "\r\n"
              "2=\r\n"
              "[Pattern]\n1=/p.ptn\n");
    const SettingsProfile profile(dir.file("a.ini"));
    // The section name matches without letter case, and keys are trimmed and kept in file order.
    // Lines with no '=' or an empty key are left out, as is the ';' line, while "2=" is listed
    // though its value is empty. The section ends at the next header.
    EXPECT_EQ(profile.GetKeyNames("kit"), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_TRUE(profile.GetKeyNames("Song").empty());
}

// The one-read form must give what a read per key gives, repeated and differently cased keys
// included: each takes the value of its key's first line.
TEST(SettingsProfile, KeyValuesAreWhatAReadOfEachKeyGives) {
    test::TempDir dir;
    // Key 1 appears twice and KEY and key differ only by case. A second header "[kit]" matches the
    // same section name, yet its key 4 is not in the expected list, so only the first matching
    // section is read.
    dir.write("a.ini",
              "[Kit]\n1=/a.kit\n2 = /b.kit \n1=/repeat.kit\nKEY=/upper.kit\nkey=/lower.kit\n"
              "3=\n=/orphan.kit\n[kit]\n4=/second-header.kit\n");
    const SettingsProfile profile(dir.file("a.ini"));
    std::vector<std::pair<std::string, std::string>> oneByOne;
    // The reference is built one GetString per listed key, using a default that would show up if
    // any listed key failed to read.
    for (const auto& key : profile.GetKeyNames("Kit"))
        oneByOne.emplace_back(key, profile.GetString("Kit", key.c_str(), "missing"));
    EXPECT_EQ(profile.GetKeyValues("Kit"), oneByOne);
    // Each repeated or differently cased key gets the value of its first line, so both 1s give
    // "/a.kit" and "key" gives "/upper.kit". Spaces around "/b.kit" are trimmed, and "3=" gives an
    // empty string, not the default.
    EXPECT_EQ(profile.GetKeyValues("Kit"),
              (std::vector<std::pair<std::string, std::string>>{{"1", "/a.kit"},
                                                                {"2", "/b.kit"},
                                                                {"1", "/a.kit"},
                                                                {"KEY", "/upper.kit"},
                                                                {"key", "/upper.kit"},
                                                                {"3", ""}}));
    EXPECT_TRUE(profile.GetKeyValues("Song").empty());
    EXPECT_TRUE(profile.GetKeyValues(nullptr).empty());
}

// The write finds the existing line despite the differing case and replaces its value. It keeps
// the section and key spelled as the file had them.
TEST(SettingsProfile, NamesCompareWithoutLetterCase) {
    test::TempDir dir;
    dir.write("a.ini", "[PathSetting]\nPatternFolder=/old/\n");
    SettingsProfile profile(dir.file("a.ini"));
    EXPECT_EQ(profile.GetString("PATHSETTING", "patternfolder", "d"), "/old/");
    ASSERT_TRUE(profile.WriteString("pathsetting", "PATTERNFOLDER", "/new/"));
    EXPECT_EQ(ReadText(dir.file("a.ini")), "[PathSetting]\nPatternFolder=/new/\n");
}

TEST(SettingsProfile, ReadsLongValuesWhole) {
    // Lengths on either side of 512 and 1024 and far beyond; each must come back whole, both as
    // read from the file and as written and read again.
    for (std::size_t length : {511u, 512u, 513u, 1023u, 1024u, 5000u}) {
        test::TempDir dir;
        std::string value;
        // A repeating a to z cycle, so a cut or shifted piece of the value would show as a
        // mismatch.
        for (std::size_t i = 0; i < length; ++i) value += static_cast<char>('a' + i % 26);
        dir.write("a.ini", "[S]\nk=" + value + "\n");
        SettingsProfile profile(dir.file("a.ini"));
        EXPECT_EQ(profile.GetString("S", "k", ""), value) << length;
        ASSERT_TRUE(profile.WriteString("S", "k2", value.c_str()));
        EXPECT_EQ(profile.GetString("S", "k2", ""), value) << length;
    }
}

// The buffer form returns the number of characters copied and never writes past the size given. A
// null terminator is added only when there is room after the value.
TEST(SettingsProfile, CopiesIntoACallerBufferAtMostItsSize) {
    test::TempDir dir;
    dir.write("a.ini", "[S]\nk=abcdef\n");
    const SettingsProfile profile(dir.file("a.ini"));

    char buffer[10];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // The size 4 holds only "abcd", so the count is 4, no terminator is written, and the fifth
    // byte keeps its '#'.
    EXPECT_EQ(profile.GetString("S", "k", buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 5), "abcd#");  // nothing beyond the size is touched

    std::fill(std::begin(buffer), std::end(buffer), '#');
    // A value exactly as long as the size fills it with no terminator; the seventh byte stays '#'.
    EXPECT_EQ(profile.GetString("S", "k", buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 7), "abcdef#");

    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(profile.GetString("S", "k", buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "abcdef");

    // A missing key gives 0 and leaves an empty string in the buffer, since this form has no
    // default.
    EXPECT_EQ(profile.GetString("S", "missing", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    // A null buffer gives 0 and nothing is copied.
    EXPECT_EQ(profile.GetString("S", "k", nullptr, 10), 0u);
}

// A null default acts as an empty one, and a null value writes the key with nothing after '='.
// Reading that key afterwards gives "" rather than "default", so for GetString a present empty
// value is not a missing key.
TEST(SettingsProfile, NullDefaultReadsAsEmptyAndNullValueWritesEmpty) {
    test::TempDir dir;
    SettingsProfile profile(dir.file("a.ini"));
    EXPECT_EQ(profile.GetString("S", "k", nullptr), "");
    ASSERT_TRUE(profile.WriteString("S", "k", nullptr));
    EXPECT_EQ(ReadText(dir.file("a.ini")), "[S]\nk=\n");
    EXPECT_EQ(profile.GetString("S", "k", "default"), "");
}

// A null section, a null key or both make every getter return its default and every writer return
// false. The file's bytes and the folder's contents are left exactly as they were.
TEST(SettingsProfile, NullSectionOrKeyTouchesNothing) {
    struct Names {
        const char* section;
        const char* key;
    };
    const std::string original = "[S]\nk=12\n";
    for (const Names n : {Names{nullptr, "k"}, Names{"S", nullptr}, Names{nullptr, nullptr}}) {
        test::TempDir dir;
        dir.write("a.ini", original);
        SettingsProfile profile(dir.file("a.ini"));
        EXPECT_EQ(profile.GetString(n.section, n.key, "d"), "d");
        EXPECT_EQ(profile.GetUInt(n.section, n.key, 7u, 10), 7u);
        EXPECT_TRUE(profile.GetBool(n.section, n.key, true));
        EXPECT_FALSE(profile.GetBool(n.section, n.key, false));
        // Filled beforehand, so the test can see the buffer form left every byte alone.
        char buffer[8] = "xxxxxxx";
        EXPECT_EQ(profile.GetString(n.section, n.key, buffer, sizeof buffer), 0u);
        EXPECT_STREQ(buffer, "xxxxxxx");
        EXPECT_FALSE(profile.WriteString(n.section, n.key, "v"));
        EXPECT_FALSE(profile.WriteInt(n.section, n.key, 3, 10));
        EXPECT_FALSE(profile.WriteBool(n.section, n.key, true));
        EXPECT_EQ(ReadText(dir.file("a.ini")), original);
        // A single name proves that no temporary or partial file was made.
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"a.ini"});
    }
    // Here the file does not exist yet, to show that a refused write does not create it.
    test::TempDir dir;
    SettingsProfile profile(dir.file("a.ini"));
    EXPECT_TRUE(profile.GetKeyNames(nullptr).empty());
    EXPECT_FALSE(profile.WriteString(nullptr, "k", "v"));
    EXPECT_FALSE(PathExists(dir.file("a.ini")));  // not even created
}

// Reads from a file that does not exist give their defaults. The first successful write makes the
// file with its section header.
TEST(SettingsProfile, MissingFileReadsEmptyAndTheFirstWriteCreatesIt) {
    test::TempDir dir;
    SettingsProfile profile(dir.file("Cnfg_Pro.ini"));
    EXPECT_EQ(profile.GetString("PathSetting", "KitFolder", "dflt"), "dflt");
    EXPECT_TRUE(profile.GetKeyNames("Kit").empty());
    ASSERT_TRUE(profile.WriteString("PathSetting", "KitFolder", "/k/"));
    EXPECT_EQ(ReadText(dir.file("Cnfg_Pro.ini")), "[PathSetting]\nKitFolder=/k/\n");
}

// SetPathName(nullptr) clears the path set just before. With no path, reads give defaults and
// writes fail.
TEST(SettingsProfile, WithoutAPathReadsDefaultsAndWritesFail) {
    SettingsProfile profile;
    profile.SetPathName("/somewhere/a.ini");
    profile.SetPathName(nullptr);
    EXPECT_EQ(profile.PathName(), "");
    EXPECT_EQ(profile.GetString("S", "k", "d"), "d");
    EXPECT_FALSE(profile.WriteString("S", "k", "v"));
}

// Each write rewrites the whole file. A new key goes at the end of its section, before the blank
// line that separates sections, an existing key is changed in place, and a new section is added at
// the end after a blank line. Only a.ini is left in the folder.
TEST(SettingsProfile, EveryWriteReplacesTheFileAndLeavesNoTemporary) {
    test::TempDir dir;
    dir.write("a.ini", "[A]\nx=1\n\n[B]\ny=2\n");
    SettingsProfile profile(dir.file("a.ini"));
    ASSERT_TRUE(profile.WriteString("A", "z", "3"));
    ASSERT_TRUE(profile.WriteString("B", "y", "4"));
    ASSERT_TRUE(profile.WriteString("C", "w", "5"));
    EXPECT_EQ(ReadText(dir.file("a.ini")), "[A]\nx=1\nz=3\n\n[B]\ny=4\n\n[C]\nw=5\n");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"a.ini"});
}

TEST(SettingsProfile, FailedWriteLeavesTheTargetAsItWas) {
    // A folder standing where the file should be cannot be replaced, even by root.
    test::TempDir dir;
    // A folder with something inside it stands at the target's path.
    std::filesystem::create_directory(dir.file("a.ini"));
    dir.write("a.ini/inside", std::string("keep"));
    SettingsProfile profile(dir.file("a.ini"));
    // The write must fail and the folder with its content must stay untouched; the final listing
    // shows no temporary file was left either.
    EXPECT_FALSE(profile.WriteString("S", "k", "v"));
    EXPECT_EQ(profile.GetString("S", "k", "d"), "d");  // nothing to read there either
    EXPECT_TRUE(IsDirectory(dir.file("a.ini")));
    EXPECT_EQ(ReadText(dir.file("a.ini/inside")), "keep");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"a.ini"});
}

// BeginRebuild starts an empty document in memory. Reads see only that document, and writes go
// into it while the file on disk stays as it was until CommitRebuild. The commit writes the
// sections in the order first written, separated by a blank line, and then returns the profile to
// working on the file directly.
TEST(SettingsProfile, RebuildStaysInMemoryUntilCommitted) {
    test::TempDir dir;
    const std::string old = "[Old]\nkept=until commit\n";
    dir.write("a.ini", old);
    SettingsProfile profile(dir.file("a.ini"));

    profile.BeginRebuild();
    EXPECT_TRUE(profile.IsRebuilding());
    // The old file's key is invisible during the rebuild, so the default comes back.
    EXPECT_EQ(profile.GetString("Old", "kept", "gone"), "gone");  // reads see the new file only
    ASSERT_TRUE(profile.WriteBool("Customize", "IsCoverOrg", true));
    ASSERT_TRUE(profile.WriteString("Kit", "1", "/a.kit"));
    EXPECT_EQ(profile.GetKeyNames("Kit"), std::vector<std::string>{"1"});
    // Two successful writes later the file on disk still holds the old text.
    EXPECT_EQ(ReadText(dir.file("a.ini")), old);

    // The commit replaces the file with the rebuilt text and leaves no temporary beside it.
    ASSERT_TRUE(profile.CommitRebuild());
    EXPECT_FALSE(profile.IsRebuilding());
    EXPECT_EQ(ReadText(dir.file("a.ini")), "[Customize]\nIsCoverOrg=1\n\n[Kit]\n1=/a.kit\n");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"a.ini"});

    // Back to the file: writes go straight to it again.
    ASSERT_TRUE(profile.WriteString("Kit", "2", "/b.kit"));
    EXPECT_EQ(ReadText(dir.file("a.ini")),
              "[Customize]\nIsCoverOrg=1\n\n[Kit]\n1=/a.kit\n2=/b.kit\n");
}

// A folder at the target makes the commit fail. The rebuild still ends, the folder stays, and no
// temporary is left behind.
TEST(SettingsProfile, FailedRebuildCommitEndsTheRebuildAndLeavesNothing) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("a.ini"));
    SettingsProfile profile(dir.file("a.ini"));
    profile.BeginRebuild();
    // Writes during a rebuild succeed even though the target cannot be written, because they
    // change only the document in memory.
    ASSERT_TRUE(profile.WriteString("S", "k", "v"));
    EXPECT_FALSE(profile.CommitRebuild());
    EXPECT_FALSE(profile.IsRebuilding());
    EXPECT_TRUE(IsDirectory(dir.file("a.ini")));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"a.ini"});
}

}  // namespace
}  // namespace veldo
