#pragma once
// One section of a pattern: 22 tracks. Tracks 0 to 14 are the pad rows of the grid, in pad
// order; tracks 15 to 21 are only filled by reading a file whose notes map there. Nothing
// counts, writes or sounds them, though their notes extend the section's last beat.

#include <array>
#include <cstdint>
#include <vector>

#include "pattern/CTrack.h"

namespace veldo {

class CPatternSection {
public:
    static constexpr int kTrackCount = 22;
    static constexpr int kPadTrackCount = 15;

    // Every operation ignores a track index outside 0 to 21: an add drops the note, a remove
    // answers false, a collect leaves the list as it was, a query answers -1.
    void Add(int track, std::int32_t beat, NotePtr note);
    bool Remove(int track, const NotePtr& note);
    void Collect(int track, std::int32_t from, std::int32_t to, std::vector<NotePtr>& list) const;
    std::int32_t LastBeat(int track) const;
    void ClearTrack(int track);

    // The largest last beat of the 22 tracks, -1 when all are empty.
    std::int32_t LastBeat() const;
    // The notes of the pad tracks 0 to 14 over all beats: what the 300-note limit counts.
    int CountPadNotes() const;

    // The track, or null outside 0 to 21.
    const CTrack* Track(int track) const;
    CTrack* Track(int track);

    void Clear();

private:
    static bool InRange(int track) { return track >= 0 && track < kTrackCount; }
    std::array<CTrack, kTrackCount> tracks_;
};

}  // namespace veldo
