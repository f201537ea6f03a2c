#pragma once
// The typed form of a fill time, "bbb:ttt": the beat counted from 1 and the tick within the
// beat (0 to 191); "999:999" stands for no fill. The shown form is BeatTickText (common/Text.h).

#include <string_view>

namespace veldo {

inline constexpr std::string_view kNoFillText = "999:999";
inline constexpr int kNoFillPart = 999;

enum class BeatTickError {
    kNone,
    kFormat,     // not two parts around one ':'
    kNotDigits,  // a part is empty or holds something other than digits
};

struct BeatTickParts {
    BeatTickError error = BeatTickError::kNone;
    int beat = 0;  // as typed, not range-checked
    int tick = 0;
};

// Splits "bbb:ttt" and reads both parts; nothing is trimmed.
BeatTickParts ParseBeatTick(std::string_view text);

}  // namespace veldo
