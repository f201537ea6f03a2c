#pragma once
// A Standard MIDI File's drum notes as one pattern section. Each note-on of the chosen channel
// (10 unless told, or every channel) becomes a note of the first pad whose key-mapping note it
// is, at its time rescaled to 192 ticks per beat (to the nearest tick) and with its velocity.
// Two notes that land on one pad at one tick become one, the louder. The section is as long as
// the file, in whole beats rounded up, and long enough to hold every note. What cannot be taken
// (notes no pad plays, notes on other channels) is counted by note, for the report.

#include <optional>
#include <string>
#include <vector>

#include "keymap/NoteTable.h"
#include "pattern/SectionNotes.h"
#include "player/MidiFileReader.h"

namespace veldo {

inline constexpr int kImportDefaultChannel = 10;
// A file without a tempo plays at 120 beats per minute, as every MIDI player assumes.
inline constexpr int kMidiDefaultTempo = 120;

struct LeftOutNote {
    int channel = 0;  // 1 to 16
    int note = 0;
    bool noPad = false;  // on the chosen channel, but no pad plays it
    int count = 0;

    bool operator==(const LeftOutNote&) const = default;
};

struct MidiImport {
    SectionNotes section;              // by tick, then pad
    int tempo = kMidiDefaultTempo;     // the file's first tempo, rounded, 20 to 255
    std::vector<LeftOutNote> leftOut;  // no pad first, then by channel; by note within each
    int merged = 0;  // notes dropped for a louder (or earlier) one on the same pad and tick
};

// `channel` 1 to 16, or nothing for every channel.
MidiImport ImportMidiNotes(const MidiFileContents& file, std::optional<int> channel,
                           const NoteTable& table);

// The import as the pattern takes it: nothing to take gives "No note of this MIDI file can be
// imported: " and the file name; then the section's own rules (length, 300 notes).
Status CheckMidiImport(const MidiImport& import, int section, std::string_view fileName);

// One line per left-out note, then one for the merged notes when there were any.
std::vector<std::string> ImportReport(const MidiImport& import);

}  // namespace veldo
