/*
 * Splits a fill time at its one colon and reads each side as a number, once both sides are
 * non-empty runs of the digits 0 to 9.
 */
#include "song/FillTime.h"

#include "common/Text.h"

namespace veldo {

namespace {
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
}  // namespace

BeatTickParts ParseBeatTick(std::string_view text) {
    const auto colon = text.find(':');
    // A second colon, as in "1:2:3", is a format error just like a missing one.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        return {BeatTickError::kFormat};
    const std::string_view beat = text.substr(0, colon);
    const std::string_view tick = text.substr(colon + 1);
    if (!AllDigits(beat) || !AllDigits(tick)) return {BeatTickError::kNotDigits};
    return {BeatTickError::kNone, NumberValue(beat), NumberValue(tick)};
}

}  // namespace veldo
