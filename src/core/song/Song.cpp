/*
 * Each list operation checks the index with holds before touching the vector, so an out-of-range
 * index returns false or nothing and changes no step.
 */
#include "song/Song.h"

namespace veldo {

bool Song::insert(int index, SongStep step) {
    if (full()) return false;
    // With 3 steps, index 3 or -1 appends as the fourth step.
    if (holds(index))
        steps_.insert(steps_.begin() + index, step);
    else
        steps_.push_back(step);
    return true;
}

bool Song::replace(int index, SongStep step) {
    if (!holds(index)) return false;
    steps_[static_cast<std::size_t>(index)] = step;
    return true;
}

std::optional<SongStep> Song::get(int index) const {
    if (!holds(index)) return std::nullopt;
    return steps_[static_cast<std::size_t>(index)];
}

bool Song::remove(int index) {
    if (!holds(index)) return false;
    steps_.erase(steps_.begin() + index);
    return true;
}

}  // namespace veldo
