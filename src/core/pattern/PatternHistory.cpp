#include "pattern/PatternHistory.h"

#include <memory>
#include <utility>

namespace veldo {

CPattern CopyPattern(const CPattern& pattern) {
    CPattern copy;
    for (int s = 0; s < CPattern::kSectionCount; ++s) {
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

void PatternHistory::Record(PatternState before, PatternState after) {
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back({std::move(before), std::move(after)});
    if (steps_.size() > kDepth) steps_.pop_front();
    done_ = steps_.size();
}

const PatternState* PatternHistory::Undo() {
    if (!CanUndo()) return nullptr;
    return &steps_[--done_].before;
}

const PatternState* PatternHistory::Redo() {
    if (!CanRedo()) return nullptr;
    return &steps_[done_++].after;
}

void PatternHistory::Clear() {
    steps_.clear();
    done_ = 0;
}

}  // namespace veldo
