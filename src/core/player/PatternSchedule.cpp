#include "player/PatternSchedule.h"

#include <algorithm>

#include "common/Text.h"

namespace veldo {
namespace {

constexpr std::uint32_t kOrderIndexMask = 0xFFFFFFu;

std::uint32_t OrderOf(int pad, std::size_t index) {
    return (static_cast<std::uint32_t>(pad) << 24) |
           (static_cast<std::uint32_t>(index) & kOrderIndexMask);
}

std::int64_t MsOf(std::uint32_t tick, double msPerTick) {
    return static_cast<std::int64_t>(static_cast<double>(tick) * msPerTick);
}

// The last elapsed count of a pass: the sequencer ends the pass once elapsed exceeds
// onset(T) + (192 - T mod 192) x ms per tick, T being the largest time among the last notes of
// the pad tracks (the note of each track's highest beat).
std::int64_t LastElapsed(const PlaySection& section, double msPerTick) {
    std::uint32_t last = 0;
    for (const auto& notes : section.pads)
        if (!notes.empty()) last = std::max(last, notes.back().time);
    const double end = static_cast<double>(last) * msPerTick +
                       static_cast<double>(kTicksPerBeat - last % kTicksPerBeat) * msPerTick;
    return static_cast<std::int64_t>(end);
}

void SortNotes(std::vector<PassNote>& notes) {
    std::sort(notes.begin(), notes.end(), [](const PassNote& a, const PassNote& b) {
        return a.ms != b.ms ? a.ms < b.ms : a.order < b.order;
    });
}

void DropNotesAfter(std::vector<PassNote>& notes, std::int64_t lastMs) {
    std::erase_if(notes, [lastMs](const PassNote& n) { return n.ms > lastMs; });
}

}  // namespace

std::uint32_t VolumeMessage(int volume) { return ShortMessage(0xB9, 0x0B, DataByte(volume)); }

std::vector<std::uint32_t> PatternOpenMessages(const PlaySettings& settings) {
    const auto status = static_cast<std::uint8_t>(0xC0 + ClampChannel(settings.channel) - 1);
    return {VolumeMessage(settings.volume),
            ShortMessage(status, DataByte(ClampKit(settings.kit) - 1))};
}

std::vector<std::uint32_t> PatternCloseMessages() {
    return {ShortMessage(0xB9, 0x7B, 0x00), ShortMessage(0xB9, 0x79, 0x00),
            ShortMessage(0xC9, 0x00)};
}

std::uint32_t PatternNoteOn(const PlaySettings& settings, int pad, int velocity) {
    const auto status = static_cast<std::uint8_t>(0x90 + ClampChannel(settings.channel) - 1);
    const int note = settings.table[static_cast<std::size_t>(pad) % settings.table.size()];
    return ShortMessage(status, DataByte(note), DataByte(velocity));
}

namespace {

// Fills `pass` (its tempo and first elapsed count set) with the section's notes from its first
// count on, and ends it where the section's last beat with a note ends: at once when no pad
// track holds a note.
void FillPass(const PlaySection& section, const PlaySettings& settings, Pass& pass) {
    for (int pad = 0; pad < CPatternSection::kPadTrackCount; ++pad) {
        const auto& notes = section.pads[static_cast<std::size_t>(pad)];
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const std::int64_t ms = MsOf(notes[i].time, pass.msPerTick);
            if (ms < pass.firstMs) continue;
            pass.notes.push_back({ms, notes[i].time, OrderOf(pad, i),
                                  PatternNoteOn(settings, pad, notes[i].velocity)});
        }
    }
    SortNotes(pass.notes);
    pass.lastMs = HasPadNotes(section)
                      ? std::max(pass.firstMs, LastElapsed(section, pass.msPerTick))
                      : pass.firstMs;
    DropNotesAfter(pass.notes, pass.lastMs);
}

}  // namespace

std::optional<Pass> BuildPatternPass(const PlaySection& section, const PlaySettings& settings,
                                     std::uint32_t fromTick) {
    if (!HasPadNotes(section)) return std::nullopt;
    Pass pass;
    pass.msPerTick = MsPerTick(settings.tempo);
    pass.firstTick = fromTick;
    pass.firstMs = MsOf(fromTick, pass.msPerTick);
    FillPass(section, settings, pass);
    return pass;
}

namespace {

// The rest of `current` from `nextElapsed` on, at the tempo of `settings`, still without notes.
// At the same tempo the elapsed count goes on as it is (the notes not sent yet are exactly those
// of its millisecond and later; a round trip through ticks could lose one to rounding).
Pass RestOfPass(const Pass& current, std::int64_t nextElapsed, const PlaySettings& settings) {
    Pass pass;
    pass.index = current.index;
    pass.msPerTick = MsPerTick(settings.tempo);
    const double position = static_cast<double>(nextElapsed) / current.msPerTick;
    pass.firstTick = static_cast<std::uint32_t>(std::max(0.0, position));
    pass.firstMs = pass.msPerTick == current.msPerTick
                       ? nextElapsed
                       : static_cast<std::int64_t>(position * pass.msPerTick);
    return pass;
}

}  // namespace

Pass ResumePatternPass(const PlaySection& section, const Pass& current, std::int64_t nextElapsed,
                       const PlaySettings& settings) {
    Pass pass = RestOfPass(current, nextElapsed, settings);
    FillPass(section, settings, pass);
    return pass;
}

std::optional<Pass> RetimePatternPass(const PlaySection& section, const Pass& current,
                                      std::int64_t nextElapsed, const PlaySettings& settings) {
    if (!HasPadNotes(section)) return std::nullopt;
    Pass pass = RestOfPass(current, nextElapsed, settings);
    for (const PassNote& sent : current.notes) {
        if (sent.ms < nextElapsed) continue;
        const auto pad = static_cast<int>(sent.order >> 24);
        const std::size_t index = sent.order & kOrderIndexMask;
        if (pad >= CPatternSection::kPadTrackCount) continue;
        const auto& notes = section.pads[static_cast<std::size_t>(pad)];
        if (index >= notes.size()) continue;
        const PlayNote& note = notes[index];
        pass.notes.push_back({std::max(pass.firstMs, MsOf(note.time, pass.msPerTick)), note.time,
                              sent.order, PatternNoteOn(settings, pad, note.velocity)});
    }
    SortNotes(pass.notes);
    pass.lastMs = std::max(pass.firstMs, LastElapsed(section, pass.msPerTick));
    DropNotesAfter(pass.notes, pass.lastMs);
    return pass;
}

RunPlan PatternRunPlan(const PlaySection& section, const PlaySettings& settings,
                       std::uint32_t cursor, int passes) {
    RunPlan plan;
    plan.tempo = ClampTempo(settings.tempo);
    plan.noteOffPeriodMs = NoteOffPeriodMs(settings.tempo);
    plan.open = PatternOpenMessages(settings);
    plan.close = PatternCloseMessages();
    for (int k = 0; k < passes; ++k) {
        auto pass = BuildPatternPass(section, settings, k == 0 ? cursor : 0);
        if (!pass) break;
        pass->index = k;
        plan.passes.push_back(std::move(*pass));
    }
    return plan;
}

}  // namespace veldo
