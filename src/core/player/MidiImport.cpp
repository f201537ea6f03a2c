#include "player/MidiImport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "common/Messages.h"
#include "common/Text.h"
#include "pattern/CPatternSection.h"
#include "player/Schedule.h"

namespace veldo {

namespace {

// Past this many of the file's ticks a note lies far beyond the 128 beats a section may hold;
// capping keeps the rescaling within 64 bits however long the file claims to be.
constexpr std::uint64_t kTickCap = std::uint64_t{1} << 40;
// Lengths past this are refused by the section's rules all the same.
constexpr std::uint64_t kBeatCap = 1u << 20;

// The file's ticks as the pattern's 192 per beat, to the nearest (halves round up). Ticks a
// note of a pattern cannot hold (far beyond its 128 beats) all become the last one: such notes
// meet there, in order, and the section's rules refuse the length they make.
std::uint64_t Rescale(std::uint64_t tick, int ticksPerQuarter) {
    const std::uint64_t q = static_cast<std::uint64_t>(ticksPerQuarter);
    return std::min<std::uint64_t>((std::min(tick, kTickCap) * kTicksPerBeat * 2 + q) / (2 * q),
                                   UINT32_MAX);
}

std::optional<int> PadOf(const NoteTable& table, int note) {
    for (int pad = 0; pad < CPatternSection::kPadTrackCount; ++pad)
        if (table[static_cast<std::size_t>(pad)] == note) return pad;
    return std::nullopt;
}

}  // namespace

MidiImport ImportMidiNotes(const MidiFileContents& file, std::optional<int> channel,
                           const NoteTable& table) {
    MidiImport import;
    if (!file.tempos.empty()) {
        const double bpm = 60000000.0 / file.tempos.front().usPerQuarter;
        import.tempo = ClampTempo(static_cast<int>(std::lround(std::min(bpm, 1000.0))));
    }
    if (file.ticksPerQuarter <= 0) return import;

    std::map<std::pair<std::uint64_t, int>, std::uint8_t> hits;  // (tick, pad) -> velocity
    std::map<std::tuple<bool, int, int>, int> leftOut;  // (not noPad, channel, note) -> count
    for (const MidiChannelEvent& e : file.events) {
        if ((e.status & 0xF0) != 0x90 || e.data2 == 0) continue;  // velocity 0 is a note-off
        const int eventChannel = (e.status & 0x0F) + 1;
        if (channel && eventChannel != *channel) {
            ++leftOut[{true, eventChannel, e.data1}];
            continue;
        }
        const auto pad = PadOf(table, e.data1);
        if (!pad) {
            ++leftOut[{false, eventChannel, e.data1}];
            continue;
        }
        const auto [it, added] =
            hits.try_emplace({Rescale(e.tick, file.ticksPerQuarter), *pad}, e.data2);
        if (!added) {
            it->second = std::max(it->second, e.data2);
            ++import.merged;
        }
    }

    const std::uint64_t q = static_cast<std::uint64_t>(file.ticksPerQuarter);
    std::uint64_t beats = (std::min(file.lengthTicks, kTickCap) + q - 1) / q;
    for (const auto& [at, velocity] : hits) {
        beats = std::max(beats, at.first / kTicksPerBeat + 1);
        import.section.hits.push_back({at.second, static_cast<std::uint32_t>(at.first), velocity});
    }
    import.section.length = static_cast<int>(std::clamp<std::uint64_t>(beats, 1, kBeatCap));
    for (const auto& [key, count] : leftOut) {
        const auto& [otherChannel, ch, note] = key;
        import.leftOut.push_back({ch, note, !otherChannel, count});
    }
    return import;
}

Status CheckMidiImport(const MidiImport& import, int section, std::string_view fileName) {
    if (import.section.hits.empty()) return Status::Fail(msg::kImportNothing, fileName);
    return CheckSectionNotes(section, import.section);
}

std::vector<std::string> ImportReport(const MidiImport& import) {
    std::vector<std::string> lines;
    for (const LeftOutNote& n : import.leftOut) {
        std::string line = n.noPad ? std::string(msg::kImportNoPad)
                                   : std::string(msg::kImportOtherChannel) +
                                         std::to_string(n.channel) + std::string(msg::kImportNote);
        line += std::to_string(n.note) + " (" + NoteName(n.note) + "), " + std::to_string(n.count) +
                std::string(msg::kImportTimes);
        lines.push_back(std::move(line));
    }
    if (import.merged > 0)
        lines.push_back(std::string(msg::kImportMerged) + std::to_string(import.merged));
    return lines;
}

}  // namespace veldo
