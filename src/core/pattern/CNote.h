#pragma once
// One drum hit of a pattern section. Notes are shared: a track, the grid's selection and the
// lists that the editor and the players collect may all hold the same note, which lives while
// any of them keeps it. Which note is selected is the grid controller's to know, not the note's.

#include <cstdint>
#include <memory>

#include "common/Text.h"

namespace veldo {

class CNote {
public:
    static constexpr std::uint8_t kDefaultVelocity = 100;

    explicit CNote(std::uint32_t time, std::uint8_t velocity = kDefaultVelocity)
        : time_(time), velocity_(velocity) {}

    // 0 to 127 for notes made by the editor; a file may carry up to 255 and it is kept as read.
    std::uint8_t Velocity() const { return velocity_; }
    void SetVelocity(std::uint8_t velocity) { velocity_ = velocity; }

    // Ticks from the start of the section.
    std::uint32_t Time() const { return time_; }
    // A track files the note under its beat index: change the time of a note that sits in a
    // track only within its beat, or take it out and add it again under the new beat.
    void SetTime(std::uint32_t time) { time_ = time; }

    std::int32_t BeatIndex() const { return static_cast<std::int32_t>(time_ / kTicksPerBeat); }
    std::uint32_t TickInBeat() const { return time_ % kTicksPerBeat; }

private:
    std::uint32_t time_;
    std::uint8_t velocity_;
};

using NotePtr = std::shared_ptr<CNote>;

}  // namespace veldo
