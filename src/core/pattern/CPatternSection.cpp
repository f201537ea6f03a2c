/*
 * Forwards each per-track call to the addressed CTrack after a range check, and combines the
 * tracks for the last beat, the pad-note count and clearing.
 */
#include "pattern/CPatternSection.h"

#include <algorithm>
#include <utility>

namespace veldo {

void CPatternSection::Add(int track, std::int32_t beat, NotePtr note) {
    if (InRange(track)) tracks_[track].Add(beat, std::move(note));
}

bool CPatternSection::Remove(int track, const NotePtr& note) {
    return InRange(track) && tracks_[track].Remove(note);
}

void CPatternSection::Collect(int track, std::int32_t from, std::int32_t to,
                              std::vector<NotePtr>& list) const {
    if (InRange(track)) tracks_[track].Collect(from, to, list);
}

std::int32_t CPatternSection::LastBeat(int track) const {
    return InRange(track) ? tracks_[track].LastBeat() : -1;
}

void CPatternSection::ClearTrack(int track) {
    if (InRange(track)) tracks_[track].Clear();
}

std::int32_t CPatternSection::LastBeat() const {
    std::int32_t last = -1;
    // Starting from -1 makes an all-empty section answer -1. Tracks 15 to 21 take part here even
    // though they are not counted as pad notes.
    for (const auto& t : tracks_) last = std::max(last, t.LastBeat());
    return last;
}

int CPatternSection::CountPadNotes() const {
    std::size_t count = 0;
    // Only tracks 0 to 14 are summed, as size_t, and the total is narrowed to int at the end.
    for (int t = 0; t < kPadTrackCount; ++t) count += tracks_[t].Count();
    return static_cast<int>(count);
}

const CTrack* CPatternSection::Track(int track) const {
    return InRange(track) ? &tracks_[track] : nullptr;
}

CTrack* CPatternSection::Track(int track) { return InRange(track) ? &tracks_[track] : nullptr; }

void CPatternSection::Clear() {
    for (auto& t : tracks_) t.Clear();
}

}  // namespace veldo
