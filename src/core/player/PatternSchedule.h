#pragma once
// The pattern player's schedule as pure functions of the section, the settings and the cursor.
// The sequencer's rules, kept to the millisecond: a note sounds in the millisecond its onset
// (tick x ms per tick) falls in, cut toward zero; within one millisecond pads go in pad order
// and each pad's notes in track order; a pass runs through the end of the last beat that
// holds a note; playing starts at the cursor and each later pass at tick 0.

#include <cstdint>
#include <optional>
#include <vector>

#include "player/PlaySection.h"
#include "player/Schedule.h"

namespace veldo {

// Controller 11 on channel 10 with the volume (0xB9 0x0B volume).
std::uint32_t VolumeMessage(int volume);
// What opens a run: the volume message, then Program Change kit - 1 on the pattern channel.
std::vector<std::uint32_t> PatternOpenMessages(const PlaySettings& settings);
// What closes a run, after the pending note-offs: all notes off, reset all controllers and
// program 0, on channel 10 (0xB9 0x7B 0x00, 0xB9 0x79 0x00, 0xC9 0x00).
std::vector<std::uint32_t> PatternCloseMessages();

// The note-on of pad `pad` on the settings' channel, with the table's note.
std::uint32_t PatternNoteOn(const PlaySettings& settings, int pad, int velocity);

// The pass that starts at section tick `fromTick`: its first elapsed count is fromTick x ms
// per tick, cut toward zero, and it sends the notes whose millisecond is not before that.
// Nothing when no pad track holds a note.
std::optional<Pass> BuildPatternPass(const PlaySection& section, const PlaySettings& settings,
                                     std::uint32_t fromTick);

// The rest of `current` (built from `section`) from the elapsed count `nextElapsed` on, under
// new settings: the position in ticks stays where it is (nextElapsed / the old ms per tick), the
// notes not sent yet keep their order and get the new tempo's milliseconds, channel and note.
std::optional<Pass> RetimePatternPass(const PlaySection& section, const Pass& current,
                                      std::int64_t nextElapsed, const PlaySettings& settings);

// The rest of the pass that plays `current`, from the elapsed count `nextElapsed` on, built
// anew from an edited `section` (and new settings): an edit to the section that plays is heard
// from where playing is, not only from the next pass. The position in ticks stays; the notes at
// or after it sound (also one just added); a pass whose section lost every note ends at once.
Pass ResumePatternPass(const PlaySection& section, const Pass& current, std::int64_t nextElapsed,
                       const PlaySettings& settings);

// A run of `passes` passes with loop on, the first from `cursor`, closed after the last: what
// the command line plays and exports. A section with nothing to play gives a plan without
// passes (the run opens and closes at once, as Play does then).
RunPlan PatternRunPlan(const PlaySection& section, const PlaySettings& settings,
                       std::uint32_t cursor, int passes);

}  // namespace veldo
