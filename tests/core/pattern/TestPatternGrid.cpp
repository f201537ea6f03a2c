/*
 * Tests PatternGrid's pixel arithmetic: ticks map to x from an origin at pixel 106 with 192 ticks
 * per beat scaled by beatWidth and shifted back by scrollBeat, and y maps to rows offset by
 * firstRow.
 */
#include <gtest/gtest.h>

#include "pattern/PatternGrid.h"

namespace veldo {
namespace {

// ---- The grid's pixel mappings ---------------------------------------------------------------

struct TickToXCase {
    int beatWidth;
    int scrollBeat;
    std::int64_t tick;
    int x;
};

// TickToX rounds: tick 5 at width 20 is 106 + 5 × 20 / 192 ≈ 106.52, so 107; scrollBeat 2 brings
// tick 384 to the origin.
TEST(PatternGridTest, TicksMapToTheNearestPixel) {
    const TickToXCase cases[] = {
        {20, 0, 0, 106},  {20, 0, 96, 116},  {20, 0, 192, 126}, {20, 0, 5, 107}, {30, 0, 10, 108},
        {4, 0, 191, 110}, {20, 2, 384, 106}, {20, 2, 480, 116}, {20, 1, 0, 86},
    };
    for (const auto& c : cases) {
        PatternGrid grid;
        grid.beatWidth = c.beatWidth;
        grid.scrollBeat = c.scrollBeat;
        EXPECT_EQ(grid.TickToX(c.tick), c.x) << c.beatWidth << " " << c.scrollBeat << " " << c.tick;
    }
}

struct XCase {
    int beatWidth;
    int scrollBeat;
    int x;
    std::int64_t tick;
    int beat;
};

TEST(PatternGridTest, PixelsMapToTicksAndBeatsCutTowardZero) {
    const XCase cases[] = {
        {20, 0, 106, 0, 0},  // the origin belongs to the beat before, never below 0
        {20, 0, 107, 9, 0},  // 9.6 ticks per pixel, cut
        {20, 0, 116, 96, 0},  {20, 0, 125, 182, 0}, {20, 0, 126, 192, 1},
        {20, 0, 100, -57, 0},  // (100 - 106) x 192 / 20 = -57.6, cut toward zero
        {20, 2, 106, 384, 1}, {20, 2, 107, 393, 2}, {30, 0, 136, 192, 1},
    };
    for (const auto& c : cases) {
        PatternGrid grid;
        grid.beatWidth = c.beatWidth;
        grid.scrollBeat = c.scrollBeat;
        // At scroll 2, x 106 is tick 384 yet beat 1, the same origin rule as at scroll 0.
        EXPECT_EQ(grid.XToTick(c.x), c.tick) << c.x;
        EXPECT_EQ(grid.XToBeat(c.x), c.beat) << c.x;
    }
}

// Once firstRow is 4, the same y of 56 gives row 4.
TEST(PatternGridTest, RowsFollowTheVerticalScroll) {
    PatternGrid grid;
    EXPECT_EQ(grid.YToRow(56), 0);
    EXPECT_EQ(grid.YToRow(69), 0);
    EXPECT_EQ(grid.YToRow(70), 1);
    EXPECT_EQ(grid.RowTop(3), 100);
    grid.firstRow = 4;
    EXPECT_EQ(grid.YToRow(56), 4);
    EXPECT_EQ(grid.RowTop(4), 55);
}

}  // namespace
}  // namespace veldo
