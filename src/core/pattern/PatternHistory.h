#pragma once
// The pattern editor's undo history. Each step keeps the notes and the lengths before and after
// one edit; notes are copied, not shared, so a later edit of a note never reaches into the
// history. A pattern holds at most a few thousand notes, so whole copies stay cheap and every
// kind of edit undoes the same way.

#include <array>
#include <cstddef>
#include <deque>

#include "pattern/CPattern.h"

namespace veldo {

struct PatternState {
    CPattern pattern;
    std::array<int, 4> length{1, 1, 1, 1};
    int shown = 0;  // the section the editor showed
};

// A copy of `pattern` with notes of its own.
CPattern CopyPattern(const CPattern& pattern);
// Whether two patterns hold the same notes (time and velocity) on the same tracks in the same
// order.
bool SameNotes(const CPattern& a, const CPattern& b);

class PatternHistory {
public:
    // The oldest steps are dropped beyond this many.
    static constexpr std::size_t kDepth = 200;

    // Records an edit; the steps that were undone before are gone.
    void Record(PatternState before, PatternState after);
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The state to go back to, or nothing; moves one step back.
    const PatternState* Undo();
    // The state to go forward to, or nothing; moves one step forward.
    const PatternState* Redo();
    void Clear();

private:
    struct Step {
        PatternState before;
        PatternState after;
    };
    std::deque<Step> steps_;
    std::size_t done_ = 0;  // steps_[0, done_) are in effect
};

}  // namespace veldo
