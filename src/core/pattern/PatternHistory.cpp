/*
 * Keeps undo steps as before and after PatternState pairs in a deque. done_ separates the steps in
 * effect from the undone ones, and clean_ records done_ at the last open or save. Record either
 * folds an edit into the last step or drops the undone steps and appends a new one, trimming the
 * oldest beyond kDepth. Undo and Redo only move done_ and hand back the state to restore.
 */
#include "pattern/PatternHistory.h"

#include <memory>
#include <utility>

namespace veldo {

CPattern CopyPattern(const CPattern& pattern) {
    CPattern copy;
    for (int s = 0; s < CPattern::kSectionCount; ++s) {
        // Every track is copied, not only the pad tracks, along with its name.
        for (int t = 0; t < CPatternSection::kTrackCount; ++t) {
            const CTrack* from = pattern.Section(s).Track(t);
            CTrack* to = copy.Section(s).Track(t);
            to->SetName(from->Name());
            for (const auto& [beat, note] : from->Notes())
                to->Add(beat, std::make_shared<CNote>(note->Time(), note->Velocity()));
        }
    }
    return copy;
}

bool SameNotes(const CPattern& a, const CPattern& b) {
    for (int s = 0; s < CPattern::kSectionCount; ++s) {
        for (int t = 0; t < CPatternSection::kTrackCount; ++t) {
            const auto& x = a.Section(s).Track(t)->Notes();
            const auto& y = b.Section(s).Track(t)->Notes();
            // Sizes are compared first, so the paired iteration below never runs past y's end.
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
                if (i->first != j->first || i->second->Time() != j->second->Time() ||
                    i->second->Velocity() != j->second->Velocity())
                    return false;
            }
        }
    }
    return true;
}

void PatternHistory::Record(std::string name, PatternState before, PatternState after, bool merge) {
    // A merge happens only if the caller asks for one, the last step is still open, nothing is
    // undone, the names match and the clean point is not here. A save between keystrokes therefore
    // starts a new step.
    if (merge && mergeOpen_ && done_ == steps_.size() && done_ > 0 && steps_.back().name == name &&
        clean_ != done_) {
        Step& last = steps_.back();
        last.after = std::move(after);
        // Typed back to where it began: the step changes nothing and goes.
        if (last.after.length == last.before.length &&
            SameNotes(last.after.pattern, last.before.pattern)) {
            steps_.pop_back();
            done_ = steps_.size();
            mergeOpen_ = false;
        }
        return;
    }
    // Recording drops the undone steps, so Redo has nothing left.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    // The clean point stood in the steps just dropped: it can no longer be reached.
    if (clean_ != kNoCleanPoint && clean_ > done_) clean_ = kNoCleanPoint;
    steps_.push_back({std::move(name), std::move(before), std::move(after)});
    if (steps_.size() > kDepth) {
        steps_.pop_front();
        // Dropping the front step shifts every index down by one. A clean point at 0 stood before
        // the dropped step, so it is lost.
        if (clean_ != kNoCleanPoint) clean_ = clean_ == 0 ? kNoCleanPoint : clean_ - 1;
    }
    done_ = steps_.size();
    mergeOpen_ = merge;
}

std::string PatternHistory::UndoName() const { return CanUndo() ? steps_[done_ - 1].name : ""; }

std::string PatternHistory::RedoName() const { return CanRedo() ? steps_[done_].name : ""; }

const PatternState* PatternHistory::Undo() {
    if (!CanUndo()) return nullptr;
    mergeOpen_ = false;
    // The pre-decrement hands back the before-state of the last step in effect.
    return &steps_[--done_].before;
}

const PatternState* PatternHistory::Redo() {
    if (!CanRedo()) return nullptr;
    mergeOpen_ = false;
    // The post-increment hands back the after-state of the first undone step.
    return &steps_[done_++].after;
}

void PatternHistory::Clear() {
    steps_.clear();
    done_ = 0;
    // An empty history counts as clean.
    clean_ = 0;
    mergeOpen_ = false;
}

void PatternHistory::MarkClean() {
    clean_ = done_;
    mergeOpen_ = false;
}

}  // namespace veldo
