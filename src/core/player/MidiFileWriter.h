#pragma once
// A run as a Standard MIDI File: format 0, one track, 192 ticks per quarter note, the run's
// tempo and a 4/4 time signature at tick 0, every message of the run at its tick, and the end
// of the track where the run ends. Note-offs stay note-ons with velocity 0, as they are sent.

#include <optional>
#include <string>
#include <string_view>

#include "common/Bytes.h"
#include "common/Status.h"
#include "common/UserDialogs.h"
#include "player/Schedule.h"

namespace veldo {

Bytes BuildMidiFile(const RunSchedule& run);

// Writes the file atomically; fails with "Cannot write the file: " and the path.
Status ExportMidi(const std::string& path, const RunSchedule& run);

// Asks where to write a MIDI file, offering the document's name (or `fallback`) with ".mid",
// and adds ".mid" to a name typed without it (ChooseSaveFileWithExtension).
std::optional<std::string> ChooseMidiFileToWrite(UserDialogs& dialogs,
                                                 const std::string& documentPath,
                                                 std::string_view fallback);

}  // namespace veldo
