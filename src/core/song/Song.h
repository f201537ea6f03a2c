#pragma once
// A song as the Song page holds it: a name and the steps in play order. The list operations
// are the ones the page's Add, Modify and Delete use; an index that names no step is answered
// with false (or nothing) and leaves the list as it was.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "song/SongStep.h"

namespace veldo {

inline constexpr std::size_t kSongMaxSteps = 128;

class Song {
public:
    Song() = default;
    explicit Song(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    const std::vector<SongStep>& steps() const { return steps_; }
    std::size_t size() const { return steps_.size(); }
    bool empty() const { return steps_.empty(); }
    bool full() const { return steps_.size() >= kSongMaxSteps; }

    // Inserts before step `index`, or appends when `index` names no step (the page passes -1
    // when no row is selected). False when the song already holds kSongMaxSteps steps.
    bool insert(int index, SongStep step);
    bool append(SongStep step) { return insert(-1, step); }
    bool replace(int index, SongStep step);
    std::optional<SongStep> get(int index) const;
    bool remove(int index);
    // Empties the step list; the name stays.
    void clear() { steps_.clear(); }

    friend bool operator==(const Song&, const Song&) = default;

private:
    bool holds(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < steps_.size();
    }

    std::string name_;
    std::vector<SongStep> steps_;
};

}  // namespace veldo
