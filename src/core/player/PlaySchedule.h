#pragma once
// Playing a fixed plan to the end, for the command line: the plan's passes one after another
// on a PlayerRunner, so it sounds exactly as the MIDI file of the same plan reads.

#include <atomic>

#include "player/PlayerRunner.h"

namespace veldo {

// Plays `plan` `times` times over through `sink` (as RepeatPlan lays it out, each pass made
// when its turn comes) and returns when its last message is sent: true then. When `cancel`
// turns true first, playing stops at once (the sounding notes are released and the plan's
// closing messages sent) and the answer is false.
bool PlaySchedule(const RunPlan& plan, PlayerRunner::Sink sink,
                  const std::atomic<bool>* cancel = nullptr, std::int64_t times = 1);

}  // namespace veldo
