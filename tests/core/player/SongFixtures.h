#pragma once
// Pattern files for the song player's tests, written by the pattern writer into a folder:
// each section's length and its notes as (pad, tick, velocity).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "PlayerFixtures.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"
#include "song/SongStep.h"

namespace veldo::test {

struct PatternContent {
    std::array<int, 4> lengths{1, 1, 1, 1};
    std::array<std::vector<PadNote>, 4> notes{};
};

// Writes folder + "Ptn%.3d.ptn"; true when written.
inline bool WritePattern(const std::string& folder, int number, const PatternContent& content) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = content.lengths;
    for (int s = 0; s < 4; ++s) {
        for (const PadNote& n : content.notes[static_cast<std::size_t>(s)])
            pattern.Section(s).Add(
                n.pad, static_cast<std::int32_t>(n.tick / 192),
                std::make_shared<CNote>(n.tick, static_cast<std::uint8_t>(n.velocity)));
    }
    return SavePattern(pattern, attributes, folder + PatternFileName(number)).ok();
}

}  // namespace veldo::test
