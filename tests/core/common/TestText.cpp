/*
 * Checks the text helpers for names, number fields, sizes, beat positions, note names, trimming,
 * case-blind comparison and the escaping of unprintable bytes, mostly through tables of inputs and
 * the outputs they must give.
 */
#include <gtest/gtest.h>

#include <utility>

#include "common/Text.h"

namespace veldo {
namespace {

// The empty name passes, and the five specials seen here are hyphen, ampersand, space, underscore
// and apostrophe.
TEST(NameRule, AcceptsLettersDigitsAndTheFiveSpecials) {
    for (const char* name : {"", "Jazz-1", "Rock&Pop", "a b_c'd", "ABCxyz09"})
        EXPECT_TRUE(IsValidName(name)) << name;
    // Only ASCII letters count: the two UTF-8 bytes of "é" fail, as do dot, slash and tab.
    for (const char* name : {"Jazz!", "a.b", "x/y", "tab\t", "caf\xc3\xa9"})
        EXPECT_FALSE(IsValidName(name)) << name;
}

TEST(NumberField, EveryCharacterADigitOrMinus) {
    EXPECT_TRUE(IsNumberText("123"));
    EXPECT_TRUE(IsNumberText("-8"));
    // Only the characters are checked, not their order, so "8-" counts as number text.
    EXPECT_TRUE(IsNumberText("8-"));
    EXPECT_FALSE(IsNumberText("12a"));
    EXPECT_FALSE(IsNumberText("+3"));
    EXPECT_FALSE(IsNumberText(" 3"));
}

TEST(NumberField, ValueReadsLikeTheCLibrary) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"28", 28},
                 {" -9 ", -9},
                 {"8-", 8},
                 {"--5", 0},
                 {"-", 0},
                 {"", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    // Leading spaces are skipped and reading stops at the first character that cannot continue the
    // number, so "--5" gives 0. Values out of range are clamped to the int limits.
    for (const auto& c : cases) EXPECT_EQ(NumberValue(c.text), c.value) << c.text;
}

// Up to 1023 stays in bytes, and 1048576 is still shown as 1024.00 K. Only values above it switch
// to M, and 1536 / 1024 gives 1.50.
TEST(SizeText, SwitchesUnitsAtOneKAndOneM) {
    EXPECT_EQ(SizeText(0), "0 bytes");
    EXPECT_EQ(SizeText(474), "474 bytes");
    EXPECT_EQ(SizeText(1023), "1023 bytes");
    EXPECT_EQ(SizeText(1024), "1.00 K");
    EXPECT_EQ(SizeText(1536), "1.50 K");
    EXPECT_EQ(SizeText(1048576), "1024.00 K");
    EXPECT_EQ(SizeText(1048577), "1.00 M");
}

// Beats are 192 ticks. 288 is 96 past one beat, so it shows as 002:096. 0xFFFE = 65534 = 341 × 192
// + 62, which shows as beat 342.
TEST(BeatTick, CountsBeatsFromOne) {
    EXPECT_EQ(BeatTickText(0), "001:000");
    EXPECT_EQ(BeatTickText(288), "002:096");
    EXPECT_EQ(BeatTickText(191), "001:191");
    EXPECT_EQ(BeatTickText(0xFFFE), "342:062");
}

// The octave is note / 12 - 1 and the name comes from note % 12. 27 = 2 × 12 + 3 gives D#1, and
// 127 = 10 × 12 + 7 gives G9.
TEST(NoteName, OctaveStartsAtMinusOne) {
    EXPECT_EQ(NoteName(0), "C-1");
    EXPECT_EQ(NoteName(48), "C3");
    EXPECT_EQ(NoteName(60), "C4");
    EXPECT_EQ(NoteName(27), "D#1");
    EXPECT_EQ(NoteName(127), "G9");
}

TEST(Trim, RemovesBlanksTabsAndLineEnds) {
    EXPECT_EQ(Trim(" \t Jazz \r\n"), "Jazz");
    EXPECT_EQ(Trim("   "), "");
    // TrimRight keeps the leading blanks.
    EXPECT_EQ(TrimRight("  a b  "), "  a b");
}

}  // namespace
}  // namespace veldo

namespace veldo {
namespace {

TEST(IgnoreCase, ComparesAsciiLettersWithoutCase) {
    EXPECT_TRUE(EqualsIgnoreCase("KIT005.KIT", "kit005.kit"));
    // The trailing space makes the lengths differ, so the two do not match.
    EXPECT_FALSE(EqualsIgnoreCase("kit", "kit "));
    EXPECT_TRUE(EndsWithIgnoreCase("KIT005.KIT", ".kit"));
    // A text shorter than the suffix can never end with it.
    EXPECT_FALSE(EndsWithIgnoreCase("kit", ".kit"));
    EXPECT_TRUE(StartsWithIgnoreCase("Config001", "config"));
    EXPECT_EQ(ToLower("Ptn004.PTN"), "ptn004.ptn");
}

TEST(Text, UnprintableBytesOfANameFromOutsideAreShownAsHex) {
    // Control bytes, 0x7F and bytes such as those of UTF-8 "é" become \xHH in upper-case hex,
    // while backslash and markup pass through unchanged. "Kit\x01" and "000" are split because one
    // hex escape would otherwise swallow the digits, and the NUL needs an explicit length because
    // a C string would end at it.
    const std::pair<std::string, std::string> cases[] = {
        {"Kit000", "Kit000"},
        {std::string("Kit\x01") + "000", "Kit\\x01000"},
        {"Kit\x7F", "Kit\\x7F"},
        {"\x1B[2J", "\\x1B[2J"},  // a terminal's clear-screen stays text
        {"\xC3\xA9t\xC3\xA9", "\\xC3\\xA9t\\xC3\\xA9"},
        {"a\\b <b>x</b>", "a\\b <b>x</b>"},
        {std::string("\0", 1), "\\x00"},
        {"", ""},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(EscapeUnprintable(raw), shown) << shown;
}

}  // namespace
}  // namespace veldo
