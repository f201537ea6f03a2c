#pragma once
// The pattern editor's undo history. Each step keeps the notes and the lengths before and after
// one edit; notes are copied, not shared, so a later edit of a note never reaches into the
// history. A pattern holds at most a few thousand notes, so whole copies stay cheap and every
// kind of edit undoes the same way.

#include <array>
#include <cstddef>
#include <deque>
#include <string>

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

    // Records an edit named `name` ("Paint", "Paste All"); the steps that were undone before
    // are gone. With `merge`, an edit of the same name recorded just before (nothing undone,
    // redone or saved since) takes this one's after-state instead, so typing a number is one
    // step however many keys it takes.
    void Record(std::string name, PatternState before, PatternState after, bool merge = false);
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The names of the steps Undo and Redo would take; empty when there is none.
    std::string UndoName() const;
    std::string RedoName() const;
    // The state to go back to, or nothing; moves one step back.
    const PatternState* Undo();
    // The state to go forward to, or nothing; moves one step forward.
    const PatternState* Redo();
    void Clear();

    // The clean point: where the history stood when the pattern was last opened or saved.
    // Undoing or redoing back to it makes the pattern clean again; once the step it stood
    // after is dropped or replaced, no position is clean.
    void MarkClean();
    bool IsClean() const { return clean_ == done_; }
    // The typing the last step took in is over: the next edit of its name is a step of its own.
    void EndMerge() { mergeOpen_ = false; }

private:
    static constexpr std::size_t kNoCleanPoint = static_cast<std::size_t>(-1);
    struct Step {
        std::string name;
        PatternState before;
        PatternState after;
    };
    std::deque<Step> steps_;
    std::size_t done_ = 0;    // steps_[0, done_) are in effect
    std::size_t clean_ = 0;   // done_ at the clean point, or kNoCleanPoint
    bool mergeOpen_ = false;  // the last step may take the next edit of its name
};

}  // namespace veldo
