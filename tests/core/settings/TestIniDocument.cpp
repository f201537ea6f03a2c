/*
 * Checks that IniDocument edits INI text in place. Parse keeps every original line, and Value
 * matches section and key names without regard to letter case. SetValue rewrites only the line it
 * changes, or appends a new key or section. Text gives the document back with LF line ends, and
 * untouched lines keep their spacing, comments and blank lines.
 */
#include <gtest/gtest.h>

#include "settings/IniDocument.h"

namespace veldo {
namespace {

TEST(IniDocument, EditsKeepCommentsOrderAndBlankLines) {
    auto doc = IniDocument::Parse(
        "; written by hand\n"
        "[A]\n"
        "one=1\n"
        "; about two\n"
        "two = 2 \n"
        "\n"
        "[B]\n"
        "three=3\n");
    // A changed key is rewritten as name=value without spaces. A new key goes after the last key
    // of its section, ahead of the blank line that closes it. A new section goes at the end after
    // one blank line.
    doc.SetValue("A", "two", "22");
    doc.SetValue("A", "four", "4");
    doc.SetValue("C", "five", "5");
    EXPECT_EQ(doc.Text(),
              "; written by hand\n"
              "[A]\n"
              "one=1\n"
              "; about two\n"
              "two=22\n"
              "four=4\n"
              "\n"
              "[B]\n"
              "three=3\n"
              "\n"
              "[C]\n"
              "five=5\n");
}

TEST(IniDocument, ReadsCrLfAndWritesLf) {
    // CR is stripped and values are trimmed when reading, yet the untouched line "m = w " comes
    // back with its spaces and only the LF.
    auto doc = IniDocument::Parse("[A]\r\nk=v\r\nm = w \r\n");
    EXPECT_EQ(doc.Value("A", "k"), "v");
    EXPECT_EQ(doc.Value("A", "m"), "w");
    doc.SetValue("A", "k", "x");
    EXPECT_EQ(doc.Text(), "[A]\nk=x\nm = w \n");
}

TEST(IniDocument, NamesCompareWithoutLetterCaseAndKeepTheirSpelling) {
    // Names are trimmed of spaces and tabs before they are compared. The rewritten key keeps its
    // stored spelling "PatternFolder" but loses its leading whitespace, while the untouched header
    // keeps its inner spaces.
    auto doc = IniDocument::Parse("[  PathSetting ]\n  PatternFolder\t=  /a/b/  \n");
    EXPECT_EQ(doc.Value("pathsetting", "PATTERNFOLDER"), "/a/b/");
    doc.SetValue("PATHSETTING", "patternfolder", "/c/");
    EXPECT_EQ(doc.Text(), "[  PathSetting ]\nPatternFolder=/c/\n");
}

TEST(IniDocument, CommentsTextBeforeSectionsAndDuplicatesFollowTheProfileRules) {
    const auto doc = IniDocument::Parse(
        "k=outside\n"
        "[S]\n"
        ";k=commented\n"
        "k=first\n"
        "k=second\n"
        "bare line\n"
        "[T]\n");
    // A key before any header belongs to no section, a commented key is skipped, and of two equal
    // keys the first wins.
    EXPECT_EQ(doc.Value("S", "k"), "first");
    EXPECT_EQ(doc.Value("S", "bare line"), std::nullopt);
    EXPECT_EQ(doc.Value("T", "k"), std::nullopt);
    EXPECT_EQ(doc.Value("missing", "k"), std::nullopt);
    // SectionLines gives the raw non-comment lines, duplicates and bare lines included.
    EXPECT_EQ(doc.SectionLines("S"),
              (std::vector<std::string>{"k=first", "k=second", "bare line"}));
    EXPECT_TRUE(doc.SectionLines("T").empty());
}

TEST(IniDocument, WriteGoesToTheFirstOfTwoEqualKeys) {
    auto doc = IniDocument::Parse("[S]\nk=1\nk=2\n");
    doc.SetValue("S", "K", "9");
    EXPECT_EQ(doc.Text(), "[S]\nk=9\nk=2\n");
}

TEST(IniDocument, UnclosedBracketIsNoSectionHeader) {
    // "[broken" has no closing bracket, so it is read as an ordinary line and k=1 stays in section
    // S.
    const auto doc = IniDocument::Parse("[S]\n[broken\nk=1\n");
    EXPECT_EQ(doc.Value("S", "k"), "1");
}

TEST(IniDocument, EmptyDocumentGrowsWithoutLeadingBlankLine) {
    IniDocument doc;
    EXPECT_EQ(doc.Text(), "");
    // An empty value is still written as "k=" and reads back as an empty string, not as absent.
    // The first section gets no blank line before it, the second gets one.
    doc.SetValue("A", "k", "");
    doc.SetValue("B", "k", "v");
    EXPECT_EQ(doc.Text(), "[A]\nk=\n\n[B]\nk=v\n");
    EXPECT_EQ(doc.Value("A", "k"), "");
}

}  // namespace
}  // namespace veldo
