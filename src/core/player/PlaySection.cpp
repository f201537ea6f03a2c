/*
 * Copies the time and velocity of each pad-track note, in the order the track lists them, into a
 * PlaySection. From such a copy it derives the play length and whether any pad holds a note.
 */
#include "player/PlaySection.h"

#include "common/Text.h"

namespace veldo {

PlaySection SnapshotSection(const CPatternSection& section) {
    PlaySection copy;
    for (int pad = 0; pad < CPatternSection::kPadTrackCount; ++pad) {
        const CTrack* track = section.Track(pad);
        auto& notes = copy.pads[static_cast<std::size_t>(pad)];
        notes.reserve(track->Count());
        for (const auto& entry : track->Notes())
            notes.push_back({entry.second->Time(), entry.second->Velocity()});
    }
    copy.lastBeat = section.LastBeat();
    return copy;
}

std::uint32_t PlayLengthTicks(const PlaySection& section) {
    // lastBeat -1 means no note, and it must not reach the unsigned cast. Otherwise lastBeat 3
    // gives 4 x kTicksPerBeat, since the +1 counts the last beat's own length.
    if (section.lastBeat < 0) return 0;
    return (static_cast<std::uint32_t>(section.lastBeat) + 1) * kTicksPerBeat;
}

bool HasPadNotes(const PlaySection& section) {
    for (const auto& notes : section.pads)
        if (!notes.empty()) return true;
    return false;
}

}  // namespace veldo
