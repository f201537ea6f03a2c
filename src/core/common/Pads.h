#pragma once
// The module's 15 pad triggers, always in this order: the file order of kits, the row order of
// key mappings and of the pattern grid. The 0-based position is the pad index.

#include <array>
#include <cstddef>
#include <string_view>

namespace veldo {

inline constexpr std::size_t kPadCount = 15;

inline constexpr std::array<std::string_view, kPadCount> kPadNames = {
    "Pad 1",  "Pad 2",       "Pad 3",       "Pad 4",      "Pad 5",
    "Pad 6",  "Pad 7 HH CL", "Pad 8 HH OP", "Pad 9",      "Pad 9 R",
    "Pad 10", "Pad 10 R",    "Pad 11 PDL",  "Pad 12 PDL", "Pad 12 SPL"};

}  // namespace veldo
