#pragma once
// Standard MIDI Files as other programs write them (drum libraries, sequencers, transcriptions):
// formats 0 and 1, timed in ticks per quarter note. The reader keeps what an import needs: the
// channel messages of every track merged into one list, the tempo changes, and the length of
// the longest track. Meta events other than the tempo, and SysEx, are skipped.
//
// Nothing is read past the end of the image: a file shorter than its chunks announce, a running
// status with no status before it, or a data byte where a status must be is refused with the
// readers' "This is an incorrect format file: " and the file name. Format 2 (independent
// sequences) and SMPTE time have messages of their own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"

namespace veldo {

// One channel message (note, controller, program, ...) of a track.
struct MidiChannelEvent {
    std::uint64_t tick = 0;   // from the start of the file, in the file's ticks
    std::uint8_t status = 0;  // 0x80 to 0xEF
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for the messages with one data byte (program, channel pressure)

    bool operator==(const MidiChannelEvent&) const = default;
};

struct MidiTempoChange {
    std::uint64_t tick = 0;
    std::uint32_t usPerQuarter = 500000;

    bool operator==(const MidiTempoChange&) const = default;
};

struct MidiFileContents {
    int format = 0;  // 0 or 1
    int ticksPerQuarter = 0;
    int trackCount = 0;
    // Every track's channel messages by tick; at one tick, track by track in file order.
    std::vector<MidiChannelEvent> events;
    // Every track's tempo changes, in the same order.
    std::vector<MidiTempoChange> tempos;
    // Where the longest track ends: its End of Track, or its last event when it has none.
    std::uint64_t lengthTicks = 0;
};

// Reads the file image; `name` (the file's name) follows the failure messages.
Status ParseMidiFile(std::span<const std::uint8_t> bytes, std::string_view name,
                     MidiFileContents& out);

// Reads the file at `path`; a file that cannot be read gets the readers' message too.
Status ReadMidiFile(const std::string& path, MidiFileContents& out);

}  // namespace veldo
