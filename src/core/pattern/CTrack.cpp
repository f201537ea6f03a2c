/*
 * Keeps one pad row's notes in a multimap keyed by beat index. Remove and Collect both search by
 * key, so a note must stay filed under its own beat for either to find it.
 */
#include "pattern/CTrack.h"

#include <utility>

namespace veldo {

void CTrack::Add(std::int32_t beat, NotePtr note) {
    // A multimap inserts behind the entries of an equal key: that keeps the adding order.
    if (note) notes_.emplace(beat, std::move(note));
}

bool CTrack::Remove(const NotePtr& note) {
    if (!note) return false;
    auto [it, end] = notes_.equal_range(note->BeatIndex());
    for (; it != end; ++it) {
        if (it->second == note) {
            notes_.erase(it);
            return true;
        }
    }
    return false;
}

void CTrack::Collect(std::int32_t from, std::int32_t to, std::vector<NotePtr>& list) const {
    if (from == -1 || to == -1) return;
    list.clear();
    if (from > to) std::swap(from, to);
    // upper_bound makes `to` inclusive: from 2 to 3 yields every note of beats 2 and 3.
    const auto end = notes_.upper_bound(to);
    for (auto it = notes_.lower_bound(from); it != end; ++it) list.push_back(it->second);
}

std::int32_t CTrack::LastBeat() const { return notes_.empty() ? -1 : notes_.rbegin()->first; }

}  // namespace veldo
