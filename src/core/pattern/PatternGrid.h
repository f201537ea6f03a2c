#pragma once
// The pattern editor's grid in pixels: the pad-name column, the ruler strip and the rows of the
// 15 pads against time. The mappings between pixels and ticks are fixed; there is no snapping,
// so a note lands on the tick its pixel maps to (a step of 192 / beat width ticks).

#include <cstdint>

#include "pattern/CPatternSection.h"

namespace veldo {

struct PatternGrid {
    static constexpr int kNameColumnWidth = 100;
    static constexpr int kTimeLeft = 106;  // x of the grid's time origin
    static constexpr int kRulerTop = 41;
    static constexpr int kRowsTop = 55;  // the ruler's bottom and row 0's top
    static constexpr int kRowHeight = 15;
    static constexpr int kNoteSize = 15;  // a note's square
    static constexpr int kRowCount = CPatternSection::kPadTrackCount;
    static constexpr int kMinBeatWidth = 4;
    static constexpr int kMaxBeatWidth = 30;
    static constexpr int kStartBeatWidth = 20;
    static constexpr int kZoomStep = 2;
    // The highest beat the grid scrolls to shows the 128th beat of the longest section.
    static constexpr int kMaxBeats = 128;

    int beatWidth = kStartBeatWidth;  // pixels per beat
    int scrollBeat = 0;               // the first beat shown, in whole beats
    int firstRow = 0;                 // the first row shown

    // To the nearest pixel.
    int TickToX(std::int64_t tick) const;
    // Cut toward zero; left of the time origin the answer is negative.
    std::int64_t XToTick(int x) const;
    int YToRow(int y) const;
    // One less when x <= the time origin, never below 0.
    int XToBeat(int x) const;
    // The top of a row in the view.
    int RowTop(int row) const { return kRowsTop + kRowHeight * (row - firstRow); }

    // The regions a press can start in.
    static bool InGrid(int x, int y) { return y > kRowsTop && x > kTimeLeft; }
    static bool InRuler(int y) { return y >= kRulerTop && y <= kRowsTop; }
    static bool InNames(int x, int y) { return y > kRowsTop && x < kNameColumnWidth; }
};

}  // namespace veldo
