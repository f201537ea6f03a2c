#pragma once
// What the pattern player plays of a section: a copy of the notes of its pad tracks, made by
// the editor after each edit and handed to the player as an immutable snapshot, so that the
// player never reads the model while the editor changes it.

#include <array>
#include <cstdint>
#include <vector>

#include "pattern/CPatternSection.h"

namespace veldo {

struct PlayNote {
    std::uint32_t time = 0;  // ticks from the section start
    std::uint8_t velocity = 0;

    bool operator==(const PlayNote&) const = default;
};

struct PlaySection {
    // Pad tracks 0 to 14, each in track order (by beat index, then in the order added).
    std::array<std::vector<PlayNote>, CPatternSection::kPadTrackCount> pads;
    // The section's last beat over all 22 tracks, -1 when it holds no note.
    std::int32_t lastBeat = -1;

    bool operator==(const PlaySection&) const = default;
};

PlaySection SnapshotSection(const CPatternSection& section);

// (last beat + 1) x 192: the range of the position slider; 0 when the section has no note.
std::uint32_t PlayLengthTicks(const PlaySection& section);

// True when a pad track holds a note: only those sound.
bool HasPadNotes(const PlaySection& section);

}  // namespace veldo
