#pragma once
// What the built-in drum synth makes of a channel message, as the module plays it: every note
// is a drum whatever its channel; a pad rings out after its note-off (a note-off or a note-on
// with velocity 0 changes nothing); controller 11 sets the level of all drums; all notes off
// and reset all controllers act at once; everything else (program changes included: the synth
// has one drum kit) is left out.

#include <cstdint>

namespace veldo {

// The controllers the synth acts on.
inline constexpr int kControllerExpression = 11;
inline constexpr int kControllerAllSoundOff = 120;
inline constexpr int kControllerResetAll = 121;
inline constexpr int kControllerAllNotesOff = 123;

enum class DrumAction : std::uint8_t { kNone, kStrike, kLevel, kAllNotesOff, kResetControllers };

struct DrumEvent {
    DrumAction action = DrumAction::kNone;
    int key = 0;    // kStrike: the note
    int value = 0;  // kStrike: the velocity; kLevel: 0 to 127

    bool operator==(const DrumEvent&) const = default;
};

// `packed` is status | data1 << 8 | data2 << 16.
DrumEvent DrumEventOf(std::uint32_t packed);

}  // namespace veldo
