#pragma once
// A run as a Standard MIDI File: format 0, one track, 192 ticks per quarter note, the run's
// tempo and a 4/4 time signature at tick 0, every message of the run at its tick, and the end
// of the track where the run ends. Note-offs stay note-ons with velocity 0, as they are sent.

#include <string>

#include "common/Bytes.h"
#include "common/Status.h"
#include "player/Schedule.h"

namespace veldo {

Bytes BuildMidiFile(const RunSchedule& run);

// Writes the file atomically; fails with "Cannot write the file: " and the path.
Status ExportMidi(const std::string& path, const RunSchedule& run);

}  // namespace veldo
