#pragma once
// The pattern file reader that the editor and the song player share. It holds the playback
// note table and turns each event of a pattern file into a MIDI short message (status in the
// low byte, first data byte in bits 8-15, second in bits 16-23). Note events become note-ons
// of the note that the table gives for the event's pad.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"
#include "keymap/NoteTable.h"

namespace veldo {

struct PtnEvent {
    std::uint16_t time = 0;  // ticks from the section start
    std::uint32_t message = 0;

    bool operator==(const PtnEvent&) const = default;
};

class CPtnFile {
public:
    static constexpr int kMaxSections = 4;

    // Loads the note table from a key-mapping file. A file that cannot be opened leaves the
    // table as it was (all zero at first) and answers false.
    bool LoadNoteTable(const std::string& mapPath);
    const NoteTable& Table() const { return table_; }
    void SetTable(const NoteTable& table) { table_ = table; }

    // Reads a pattern file; the magic is not checked here. Everything the previous parse left
    // is cleared first. A file shorter than its header or than its chunk counts announce is
    // refused with "This is an incorrect format file: " and the file name, and leaves nothing.
    // min(section count, 4) sections are read, chunk after chunk. Events of types 8 to 31 have
    // no MIDI message and are skipped.
    Status Parse(const std::string& path);
    Status Parse(std::span<const std::uint8_t> image, std::string_view fileName);

    // Beats of section 0 to 3 (0 for any other index and for sections the file did not hold).
    int SectionLength(int section) const;
    // Events of section 0 to 3 in file order (empty for any other index).
    const std::vector<PtnEvent>& Events(int section) const;

    // Header values, as read.
    int SectionCount() const { return sectionCount_; }
    int Tempo() const { return tempo_; }
    int TicksPerBeat() const { return ticksPerBeat_; }
    int BeatUnitPower() const { return beatUnitPower_; }
    int BeatsPerBar() const { return beatsPerBar_; }
    int KitIndex() const { return kitIndex_; }         // the kit number - 1
    const std::string& Name() const { return name_; }  // the 8 name bytes, padding included
    // 60,000,000 / tempo; nothing for a tempo of 0, which a file may carry.
    std::optional<std::uint32_t> MicrosecondsPerBeat() const;

private:
    void Reset();

    NoteTable table_{};
    int sectionCount_ = 0;
    int tempo_ = 0;
    int ticksPerBeat_ = 0;
    int beatUnitPower_ = 0;
    int beatsPerBar_ = 0;
    int kitIndex_ = 0;
    std::string name_;
    int lengths_[kMaxSections] = {};
    std::vector<PtnEvent> events_[kMaxSections];
};

}  // namespace veldo
