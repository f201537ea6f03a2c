#pragma once
// One pad row of one section: its notes filed by beat index. Several notes may share a beat
// index; within one beat they keep the order in which they were added, which is the order the
// writer and the players use for notes at the same tick.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pattern/CNote.h"

namespace veldo {

class CTrack {
public:
    using Entries = std::multimap<std::int32_t, NotePtr>;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Files the note under `beat` (callers pass the note's time / 192). A null note is dropped.
    void Add(std::int32_t beat, NotePtr note);

    // Erases the first entry under the note's own beat index that holds that very object. Only
    // that beat is searched, so a note whose time was moved to another beat while filed is not
    // found. False when there was none.
    bool Remove(const NotePtr& note);

    // Empties `list`, then fills it with the notes whose beat index lies in [from, to] (the
    // bounds are swapped when from > to), by beat index and then in insertion order. A bound of
    // -1 collects nothing and leaves `list` as it was.
    void Collect(std::int32_t from, std::int32_t to, std::vector<NotePtr>& list) const;

    // The largest beat index present, -1 when the track is empty.
    std::int32_t LastBeat() const;

    std::size_t Count() const { return notes_.size(); }
    // Every note, by beat index and then in insertion order.
    const Entries& Notes() const { return notes_; }

    void Clear() { notes_.clear(); }

private:
    std::string name_;
    Entries notes_;
};

}  // namespace veldo
