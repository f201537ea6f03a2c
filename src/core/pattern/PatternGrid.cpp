/*
 * Converts between grid pixels and ticks, beats or rows, offset by the current scroll and first
 * row and scaled by the beat width.
 */
#include "pattern/PatternGrid.h"

#include <cmath>

#include "common/Text.h"

namespace veldo {

namespace {
constexpr std::int64_t kTicks = kTicksPerBeat;
}

int PatternGrid::TickToX(std::int64_t tick) const {
    const double offset =
        static_cast<double>(tick - scrollBeat * kTicks) * beatWidth / static_cast<double>(kTicks);
    return kTimeLeft + static_cast<int>(std::lround(offset));
}

std::int64_t PatternGrid::XToTick(int x) const {
    return scrollBeat * kTicks + static_cast<std::int64_t>(x - kTimeLeft) * kTicks / beatWidth;
}

int PatternGrid::YToRow(int y) const { return firstRow + (y - kRowsTop) / kRowHeight; }

int PatternGrid::XToBeat(int x) const {
    int beat = scrollBeat + (x - kTimeLeft) / beatWidth;
    // Integer division cuts toward zero, so x from 87 to 106 would give scrollBeat. The decrement
    // makes that scrollBeat - 1 instead.
    if (x <= kTimeLeft) --beat;
    return beat < 0 ? 0 : beat;
}

}  // namespace veldo
