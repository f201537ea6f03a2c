/*
 * Checks the texts the song editor shows, all derived from a step's two words. These are a row of
 * the step list for each step and the pattern and fill fields filled in from a clicked row. They
 * also include the fill field's text and enabled state when a kind is chosen.
 */
#include <gtest/gtest.h>

#include "song/StepTexts.h"

namespace veldo {
namespace {

// The row number is the index plus one, and the pattern column shows the side from bit 1. The fill
// column is a single space for Main steps, and a fill word of 0 reads as 001:000. 0xFFFE = 65534
// ticks is 341 * 192 + 62, shown as beat 342, tick 062.
TEST(StepTexts, RowsOfTheStepList) {
    struct Case {
        std::size_t index;
        SongStep step;
        const char* number;
        const char* pattern;
        const char* fill;
    } cases[] = {
        {0, {0x0010, 0xFFFF}, "1", "Ptn005  ->  Main A", " "},
        {1, {0x0012, 0xFFFF}, "2", "Ptn005  ->  Main B", " "},
        {2,
         {0x000A, 0x0000},
         "3",
         "Ptn003  ->  Main B",
         "Insert B Fill at the time of ticks: 001:000"},
        {3,
         {0x0000, 0x0000},
         "4",
         "Ptn001  ->  Main A",
         "Insert A Fill at the time of ticks: 001:000"},
        {9,
         {0x0002, 0x0120},
         "10",
         "Ptn001  ->  Main B",
         "Insert B Fill at the time of ticks: 002:096"},
        {127,
         {0x0F98, 0xFFFE},
         "128",
         "Ptn999  ->  Main A",
         "Insert A Fill at the time of ticks: 342:062"},
    };
    for (const auto& c : cases) {
        const StepRow row = StepRowTexts(c.index, c.step);
        EXPECT_EQ(row.number, c.number);
        EXPECT_EQ(row.pattern, c.pattern);
        EXPECT_EQ(row.fill, c.fill);
    }
}

// The pattern field drops the Ptn prefix and the zero padding, and a Main step's fill field is a
// single space.
TEST(StepTexts, FieldsOfAClickedRow) {
    EXPECT_EQ(PatternFieldText({0x0010, 0xFFFF}), "5");
    EXPECT_EQ(PatternFieldText({0x0F9A, 0x0000}), "999");
    EXPECT_EQ(FillFieldText({0x0010, 0xFFFF}), " ");
    EXPECT_EQ(FillFieldText({0x000A, 0x0000}), "001:000");
    EXPECT_EQ(FillFieldText({0x0002, 0x0120}), "002:096");
}

// Only the "/ Fill" kinds enable the field; plain fills show 001:000 but leave it disabled.
TEST(StepTexts, ChoosingAKindSetsTheFillField) {
    struct Case {
        StepKind kind;
        const char* text;
        bool enabled;
    } cases[] = {
        {StepKind::kMainA, "", false},
        {StepKind::kMainB, "", false},
        {StepKind::kAFill, "001:000", false},
        {StepKind::kBFill, "001:000", false},
        {StepKind::kAInsertFill, "001:000", true},
        {StepKind::kBInsertFill, "001:000", true},
    };
    for (const auto& c : cases) {
        const FillField f = FillFieldForKind(c.kind);
        EXPECT_EQ(f.text, c.text) << StepKindName(c.kind);
        EXPECT_EQ(f.enabled, c.enabled) << StepKindName(c.kind);
    }
}

}  // namespace
}  // namespace veldo
