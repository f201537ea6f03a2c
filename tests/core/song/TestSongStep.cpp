/*
 * Checks how a step's two words map to a StepKind, a display name and a pattern number. Bit 1 of
 * the pattern word selects the B side, and the higher bits hold the pattern. The fill word picks
 * Main (0xFFFF), plain fill (0) or an insert fill (any other value, a tick count).
 */
#include <gtest/gtest.h>

#include "song/SongStep.h"

namespace veldo {
namespace {

// 0x0001 and 0xFFFE both decode as insert fills, since only 0 and 0xFFFF stand for the other two
// forms.
TEST(SongStep, KindFollowsFromTheBBitAndTheFillWord) {
    struct Case {
        SongStep step;
        StepKind kind;
        const char* name;
    } cases[] = {
        {{0x0010, 0xFFFF}, StepKind::kMainA, "Main A"},
        {{0x0010, 0x0000}, StepKind::kAFill, "A Fill"},
        {{0x0010, 0x0001}, StepKind::kAInsertFill, "A / Fill"},
        {{0x0010, 0xFFFE}, StepKind::kAInsertFill, "A / Fill"},
        {{0x0012, 0xFFFF}, StepKind::kMainB, "Main B"},
        {{0x000A, 0x0000}, StepKind::kBFill, "B Fill"},
        {{0x0002, 0x0120}, StepKind::kBInsertFill, "B / Fill"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindOf(c.step), c.kind) << c.name;
        EXPECT_EQ(StepKindName(KindOf(c.step)), c.name);
        EXPECT_EQ(StepKindFromName(c.name), c.kind);
    }
}

// Indexes 0 to 2 are the A kinds and 3 to 5 the B kinds; names must match exactly, case included.
TEST(SongStep, KindIndexIsTheListBoxOrder) {
    const char* names[] = {"Main A", "A Fill", "A / Fill", "Main B", "B Fill", "B / Fill"};
    for (int i = 0; i < kStepKindCount; ++i) {
        ASSERT_TRUE(StepKindFromIndex(i).has_value());
        EXPECT_EQ(StepKindName(*StepKindFromIndex(i)), names[i]);
        EXPECT_EQ(KindPlaysB(*StepKindFromIndex(i)), i >= 3);
    }
    EXPECT_FALSE(StepKindFromIndex(-1).has_value());
    EXPECT_FALSE(StepKindFromIndex(6).has_value());
    EXPECT_FALSE(StepKindFromName("Main C").has_value());
    EXPECT_FALSE(StepKindFromName("main a").has_value());
}

// The pattern word is (pattern - 1) * 4, plus 2 for B: pattern 5 Main A gives 16 = 0x0010, pattern
// 2 Main B gives 6, and pattern 999 gives 998 * 4 = 0x0F98.
TEST(SongStep, BuildsTheTwoWords) {
    EXPECT_EQ(MakeStep(5, StepKind::kMainA), (SongStep{0x0010, 0xFFFF}));
    EXPECT_EQ(MakeStep(1, StepKind::kBInsertFill, 288), (SongStep{0x0002, 0x0120}));
    EXPECT_EQ(MakeStep(3, StepKind::kBFill), (SongStep{0x000A, 0x0000}));
    // Kinds without a fill time ignore the ticks they are given.
    EXPECT_EQ(MakeStep(3, StepKind::kBFill, 77), (SongStep{0x000A, 0x0000}));
    EXPECT_EQ(MakeStep(2, StepKind::kMainB, 77), (SongStep{0x0006, 0xFFFF}));
    EXPECT_EQ(MakeStep(999, StepKind::kAInsertFill, 1), (SongStep{0x0F98, 0x0001}));
}

// Bit 0 of the pattern word stays clear for every pattern and kind tried.
TEST(SongStep, PatternNumberAndBBitRoundTrip) {
    for (int n : {1, 2, 5, 100, 999}) {
        for (int k = 0; k < kStepKindCount; ++k) {
            const StepKind kind = static_cast<StepKind>(k);
            const SongStep step = MakeStep(n, kind, 96);
            EXPECT_EQ(PatternNumberOf(step), n);
            EXPECT_EQ(PlaysB(step), KindPlaysB(kind));
            EXPECT_EQ(KindOf(step), kind);
            EXPECT_EQ(step.patternWord & 1, 0);
        }
    }
}

// Numbers are zero-padded to three digits.
TEST(SongStep, PatternFileNameHasThreeDigits) {
    EXPECT_EQ(PatternFileName(1), "Ptn001.ptn");
    EXPECT_EQ(PatternFileName(7), "Ptn007.ptn");
    EXPECT_EQ(PatternFileName(999), "Ptn999.ptn");
}

}  // namespace
}  // namespace veldo
