#include "player/SongSchedule.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "pattern/CPattern.h"
#include "pattern/PatternFile.h"

namespace veldo {

namespace {

// A note-on with the pattern channel in place of the file's.
// The note-on as it goes out: on the pattern channel, its data bytes brought into 0-127 as the
// pattern player's are (a file made by hand may carry a velocity, or a mapping a note, of 128
// to 255).
std::uint32_t OnPatternChannel(std::uint32_t message, int channel) {
    const auto status = static_cast<std::uint8_t>(0x90 + ClampChannel(channel) - 1);
    return ShortMessage(status, DataByte(static_cast<int>((message >> 8) & 0xFFu)),
                        DataByte(static_cast<int>((message >> 16) & 0xFFu)));
}

bool IsNoteOn(std::uint32_t message) { return (message & 0xF0u) == 0x90u; }

// Both data bytes 0: an event that names no note and no velocity; it is not sent.
bool IsSilent(std::uint32_t message) { return (message & 0xFFFF00u) == 0; }

struct Timed {
    std::uint32_t tick;
    std::uint32_t message;
};

}  // namespace

double SongMsPerTick(int tempo) {
    return 60000.0 / (static_cast<double>(ClampTempo(tempo)) * static_cast<double>(kTicksPerBeat));
}

std::int64_t SongTickMs(std::uint32_t tick, double msPerTick) {
    return static_cast<std::int64_t>(static_cast<double>(tick) * msPerTick + 0.5);
}

int SongStepLengthSection(StepKind kind) {
    switch (kind) {
        case StepKind::kMainA:
            return kMainA;
        case StepKind::kAFill:
        case StepKind::kAInsertFill:
            return kAFill;
        case StepKind::kMainB:
            return kMainB;
        case StepKind::kBFill:
        case StepKind::kBInsertFill:
            return kBFill;
    }
    return kMainA;
}

Pass BuildSongStepPass(const CPtnFile& pattern, const SongStep& step, int index,
                       const PlaySettings& settings) {
    const StepKind kind = KindOf(step);
    const bool b = PlaysB(step);
    const int main = b ? kMainB : kMainA;
    const int fill = b ? kBFill : kAFill;
    const auto length =
        static_cast<std::uint32_t>(std::max(0, pattern.SectionLength(SongStepLengthSection(kind))));
    const std::uint32_t stepTicks = length * kTicksPerBeat;

    // The records in the order the step lists them; a fill's tick-0 events come again at the
    // end of the step, right after their first time.
    std::vector<Timed> records;
    const auto fillEvents = [&](std::uint32_t from) {
        for (const PtnEvent& e : pattern.Events(fill)) {
            if (e.time >= from) records.push_back({e.time, e.message});
            if (e.time == 0) records.push_back({stepTicks, e.message});
        }
    };
    switch (kind) {
        case StepKind::kMainA:
        case StepKind::kMainB:
            for (const PtnEvent& e : pattern.Events(main)) records.push_back({e.time, e.message});
            break;
        case StepKind::kAFill:
        case StepKind::kBFill:
            fillEvents(0);
            break;
        case StepKind::kAInsertFill:
        case StepKind::kBInsertFill: {
            const std::uint32_t cutIn = step.fillWord;
            for (const PtnEvent& e : pattern.Events(main))
                if (e.time < cutIn) records.push_back({e.time, e.message});
            // A fill time beyond the step leaves the step to Main A alone.
            if (cutIn <= stepTicks) fillEvents(cutIn);
            break;
        }
    }

    Pass pass;
    pass.index = index;
    pass.msPerTick = SongMsPerTick(settings.tempo);
    pass.firstMs = 0;
    pass.lastMs = SongTickMs(stepTicks, pass.msPerTick);
    pass.firstTick = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Timed& r = records[i];
        if (!IsNoteOn(r.message) || IsSilent(r.message)) continue;
        const std::int64_t ms = SongTickMs(r.tick, pass.msPerTick);
        // Beyond the step's end the sequencer has moved on: never sent.
        if (ms > pass.lastMs) continue;
        pass.notes.push_back({ms, r.tick, static_cast<std::uint32_t>(i),
                              OnPatternChannel(r.message, settings.channel)});
    }
    std::stable_sort(pass.notes.begin(), pass.notes.end(),
                     [](const PassNote& x, const PassNote& y) { return x.ms < y.ms; });
    return pass;
}

Status CheckSongPatternFiles(const Song& song, const std::string& folder) {
    for (const SongStep& step : song.steps()) {
        if (!PathExists(folder + PatternFileName(PatternNumberOf(step))))
            return Status::Fail(msg::kSongPtnFilesMissing, msg::kSongPtnFilesMissingTail);
    }
    return Status::Ok();
}

Status BuildSongRunPlan(const Song& song, const std::string& folder, const PlaySettings& settings,
                        RunPlan& plan) {
    if (Status s = CheckSongPatternFiles(song, folder); !s) return s;

    RunPlan built;
    built.tempo = ClampTempo(settings.tempo);
    built.noteOffPeriodMs = NoteOffPeriodMs(settings.tempo);
    // Each file is read once however many steps name it; the files do not change meanwhile.
    std::map<int, CPtnFile> parsed;
    for (std::size_t i = 0; i < song.size(); ++i) {
        const SongStep& step = song.steps()[i];
        const int number = PatternNumberOf(step);
        auto found = parsed.find(number);
        if (found == parsed.end()) {
            const std::string path = folder + PatternFileName(number);
            // The mark is looked at first: a file of another kind is no pattern to play.
            if (!HasPatternMagic(path))
                return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(path));
            CPtnFile file;
            file.SetTable(settings.table);
            if (Status s = file.Parse(path); !s) return s;
            found = parsed.emplace(number, std::move(file)).first;
        }
        built.passes.push_back(
            BuildSongStepPass(found->second, step, static_cast<int>(i), settings));
    }
    plan = std::move(built);
    return Status::Ok();
}

RunPlan RepeatPlan(const RunPlan& plan, int times) {
    RunPlan repeated = plan;
    repeated.passes.clear();
    for (int k = 0; k < std::max(1, times); ++k) {
        for (const Pass& pass : plan.passes) {
            repeated.passes.push_back(pass);
            repeated.passes.back().index = static_cast<int>(repeated.passes.size()) - 1;
        }
    }
    return repeated;
}

}  // namespace veldo
