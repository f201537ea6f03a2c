// The Standard MIDI File reader on any bytes, and what it reads taken in as a pattern section.
// The reader refuses with one of its messages (and keeps nothing) or answers events in time
// order with valid statuses and data bytes inside the file's length; the import accounts for
// every note-on it is given, puts each on a pad inside a section long enough to hold it, and a
// section the pattern's rules take writes a file the pattern reader takes back whole.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "common/Messages.h"
#include "keymap/NoteTable.h"
#include "pattern/CPtnFile.h"
#include "pattern/PatternFile.h"
#include "player/MidiFileReader.h"
#include "player/MidiImport.h"

using namespace veldo;

namespace {

bool IsReaderMessage(const std::string& message) {
    for (std::string_view start :
         {msg::kIncorrectFormatFile, msg::kMidiFormat2, msg::kMidiSmpteTime})
        if (message == std::string(start) + "fuzz.mid") return true;
    return false;
}

void CheckImport(const MidiFileContents& file, std::optional<int> channel) {
    static const NoteTable table = DefaultNoteTable();
    const MidiImport import = ImportMidiNotes(file, channel, table);
    std::size_t noteOns = 0;
    for (const MidiChannelEvent& e : file.events)
        if ((e.status & 0xF0) == 0x90 && e.data2 != 0) ++noteOns;
    std::size_t accounted = import.section.hits.size() + static_cast<std::size_t>(import.merged);
    for (const LeftOutNote& n : import.leftOut) accounted += static_cast<std::size_t>(n.count);
    VELDO_FUZZ_CHECK(accounted == noteOns);
    VELDO_FUZZ_CHECK(import.tempo >= 20 && import.tempo <= 255);
    VELDO_FUZZ_CHECK(import.section.length >= 1);
    for (std::size_t i = 0; i < import.section.hits.size(); ++i) {
        const PadHit& hit = import.section.hits[i];
        VELDO_FUZZ_CHECK(hit.pad >= 0 && hit.pad < 15 && hit.velocity >= 1 && hit.velocity <= 127);
        if (i > 0) {
            const PadHit& before = import.section.hits[i - 1];
            VELDO_FUZZ_CHECK(before.tick < hit.tick ||
                             (before.tick == hit.tick && before.pad < hit.pad));
        }
    }
    (void)ImportReport(import);

    if (!CheckMidiImport(import, kMainB, "fuzz.mid")) return;
    // A section the rules take holds every note within its length.
    for (const PadHit& hit : import.section.hits)
        VELDO_FUZZ_CHECK(hit.tick / kTicksPerBeat <
                         static_cast<std::uint32_t>(import.section.length));
    CPattern pattern;
    PatternAttributes attributes;
    PutSectionNotes(kMainB, import.section, pattern, attributes);
    VELDO_FUZZ_CHECK(CheckPatternForSave(pattern, attributes).ok());
    CPtnFile again;
    again.SetTable(IdentityNoteTable());
    VELDO_FUZZ_CHECK(again.Parse(SerializePattern(pattern, attributes), "fuzz.ptn").ok());
    VELDO_FUZZ_CHECK(again.Events(kMainB).size() == import.section.hits.size());
    VELDO_FUZZ_CHECK(again.SectionLength(kBFill) == import.section.length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiFileContents file;
    const Status status =
        ParseMidiFile(std::span<const std::uint8_t>(data, size), "fuzz.mid", file);
    if (!status) {
        VELDO_FUZZ_CHECK(IsReaderMessage(status.message()));
        VELDO_FUZZ_CHECK(file.events.empty() && file.tempos.empty() && file.ticksPerQuarter == 0);
        return 0;
    }
    VELDO_FUZZ_CHECK(file.format == 0 || file.format == 1);
    VELDO_FUZZ_CHECK(file.ticksPerQuarter > 0 && file.ticksPerQuarter < 0x8000);
    for (std::size_t i = 0; i < file.events.size(); ++i) {
        const MidiChannelEvent& e = file.events[i];
        VELDO_FUZZ_CHECK(e.status >= 0x80 && e.status < 0xF0 && e.data1 < 0x80 && e.data2 < 0x80);
        VELDO_FUZZ_CHECK(e.tick <= file.lengthTicks);
        VELDO_FUZZ_CHECK(i == 0 || file.events[i - 1].tick <= e.tick);
    }
    VELDO_FUZZ_CHECK(std::is_sorted(file.tempos.begin(), file.tempos.end(),
                                    [](const auto& a, const auto& b) { return a.tick < b.tick; }));
    CheckImport(file, kImportDefaultChannel);
    CheckImport(file, std::nullopt);
    return 0;
}
