// How exactly the pattern player keeps time, against a baseline that keeps time the way a
// counting timer does (sleep 1 ms, count one millisecond, walk every note). Both play a
// 300-note section looped at 100 and 255 BPM into a sink that notes the arrival of each
// message; reported per note-on: the send-time error against its ideal time (p50, p99, max),
// the drift (median error of the last 100 note-ons less that of the first 100), and the CPU share
// of the playing thread (getrusage RUSAGE_THREAD), and the note-ons the runner dropped for
// being more than 30 ms late (kLateNoteOnMs). A first row shows what the machine allows: a
// thread that only sleeps until absolute deadlines and notes how late it wakes. A "stalled"
// row blocks the send of one note-on every second for 100 ms, as a port being opened or a full
// buffer does: the notes due meanwhile are dropped, and the rest keep their time.
//
//   bench_player [seconds per run]     (10 by default; several minutes for a real soak)
//
// Not a test: the figures depend on the machine and its load.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CpuTime.h"
#include "TempDir.h"
#include "pattern/PatternFile.h"
#include "player/PatternPassSource.h"
#include "player/PatternSchedule.h"
#include "player/PlanPassSource.h"
#include "player/PlayerRunner.h"
#include "player/RunTimeline.h"
#include "player/SongSchedule.h"
#include "player/ThreadPriority.h"
#include "song/SongStep.h"

namespace veldo {
namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() { return bench::CpuSeconds(RUSAGE_THREAD); }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

PlaySection BenchSection() {
    CPatternSection section;
    constexpr int kNotes = 300;
    constexpr std::uint32_t kTicks = 8 * 192;
    for (int i = 0; i < kNotes; ++i) {
        const std::uint32_t tick = static_cast<std::uint32_t>(i) * kTicks / kNotes;
        section.Add(i % 15, static_cast<std::int32_t>(tick / 192),
                    std::make_shared<CNote>(tick, static_cast<std::uint8_t>(60 + i % 60)));
    }
    return SnapshotSection(section);
}

PlaySettings BenchSettings(int tempo) {
    PlaySettings settings;
    settings.tempo = tempo;
    for (std::size_t i = 0; i < settings.table.size(); ++i)
        settings.table[i] = static_cast<std::uint8_t>(36 + i % 64);
    return settings;
}

struct Figures {
    std::size_t noteOns = 0;
    double p50 = 0, p99 = 0, max = 0, drift = 0, cpuShare = 0;
    std::size_t dueMismatches = 0;  // runner only: deadlines that differ from the schedule's
    std::uint64_t dropped = 0;      // runner only: note-ons dropped as late
    bool realtime = false;
};

Figures Summarise(std::vector<double> errors, double cpuSeconds, double wallSeconds) {
    Figures f;
    f.noteOns = errors.size();
    if (errors.empty()) return f;
    // Drift: the median error of the last 100 note-ons less that of the first 100 (medians, so
    // that one late wake-up does not pass for drift).
    const std::size_t edge = std::min<std::size_t>(100, errors.size());
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const auto span = static_cast<std::ptrdiff_t>(edge);
    f.drift = median({errors.end() - span, errors.end()}) -
              median({errors.begin(), errors.begin() + span});
    std::sort(errors.begin(), errors.end());
    f.p50 = errors[errors.size() / 2];
    f.p99 = errors[std::min(errors.size() - 1, errors.size() * 99 / 100)];
    f.max = errors.back();
    f.cpuShare = wallSeconds > 0 ? cpuSeconds / wallSeconds : 0;
    return f;
}

struct Arrival {
    std::uint32_t message;
    Clock::time_point due;
    Clock::time_point at;
};

// Plays `source` looped for `length` and compares each note-on with the ideal times that
// `ideal(passes)` lays out for a run of that many passes.
// With `stall`, the send of the first note-on of each second blocks that long.
template <class Ideal>
Figures RunSource(std::shared_ptr<PassSource> source, const PlaySettings& settings,
                  std::chrono::seconds length, const std::vector<std::uint32_t>& close, Ideal ideal,
                  std::chrono::milliseconds stall = {}) {
    std::mutex mutex;
    std::vector<Arrival> arrivals;
    arrivals.reserve(1 << 20);
    double cpuFirst = -1, cpuLast = 0;
    Clock::time_point wallFirst{}, wallLast{};
    // The thread's CPU time is read at the first message and at the closing one, so that the
    // measuring costs nothing in between.
    Clock::time_point nextStall{};
    auto sink = [&](std::uint32_t message, Clock::time_point due) {
        auto at = Clock::now();
        if (stall.count() > 0 && IsSoundingNoteOn(message) && at >= nextStall) {
            if (nextStall != Clock::time_point{}) {
                std::this_thread::sleep_for(stall);
                at = Clock::now();
            }
            nextStall = at + std::chrono::seconds(1);
        }
        std::lock_guard lock(mutex);
        arrivals.push_back({message, due, at});
        if (cpuFirst < 0) {
            cpuFirst = ThreadCpuSeconds();
            wallFirst = at;
        } else if (close.empty() || message == close.front()) {
            // A run without closing messages (a song) is measured to its last message.
            cpuLast = ThreadCpuSeconds();
            wallLast = at;
        }
    };
    Figures figures;
    {
        PlayerRunner runner(PlayerRunner::TimedSink(sink), source, settings);
        figures.realtime = runner.Realtime();
        runner.SetLoop(true);
        runner.TogglePlay();
        std::this_thread::sleep_for(length);
        runner.Stop();
        runner.Sync();
        figures.dropped = runner.DroppedNoteOns();
    }

    // The ideal times come from the schedule itself, laid out in advance from the run's start.
    std::vector<std::int64_t> idealMs;
    for (const ScheduledMessage& m : ideal(length).messages)
        if (IsSoundingNoteOn(m.message)) idealMs.push_back(m.ms);

    std::lock_guard lock(mutex);
    // The run's start: where the first note-on was due, less its place in the schedule.
    const auto first = std::find_if(arrivals.begin(), arrivals.end(),
                                    [](const Arrival& a) { return IsSoundingNoteOn(a.message); });
    if (first == arrivals.end() || idealMs.empty()) return figures;
    const Clock::time_point start = first->due - std::chrono::milliseconds(idealMs.front());
    std::vector<double> errors;
    std::size_t next = 0;
    for (const Arrival& a : arrivals) {
        if (!IsSoundingNoteOn(a.message)) continue;
        // The note-ons the runner dropped as late have no arrival: their ideal times are passed.
        while (next < idealMs.size() && start + std::chrono::milliseconds(idealMs[next]) < a.due)
            ++next;
        if (next >= idealMs.size()) break;
        const Clock::time_point should = start + std::chrono::milliseconds(idealMs[next++]);
        if (a.due != should) ++figures.dueMismatches;
        errors.push_back(Ms(a.at - should));
    }
    const Figures summary = Summarise(errors, cpuLast - cpuFirst,
                                      std::chrono::duration<double>(wallLast - wallFirst).count());
    figures.noteOns = summary.noteOns;
    figures.p50 = summary.p50, figures.p99 = summary.p99, figures.max = summary.max;
    figures.drift = summary.drift, figures.cpuShare = summary.cpuShare;
    return figures;
}

std::int64_t PassesFor(std::chrono::seconds length, std::int64_t passMs) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(length).count() / passMs + 2;
}

Figures RunRunner(const PlaySection& section, int tempo, std::chrono::seconds length,
                  std::chrono::milliseconds stall = {}) {
    const PlaySettings settings = BenchSettings(tempo);
    auto source = std::make_shared<PatternPassSource>(std::make_shared<const PlaySection>(section));
    return RunSource(
        source, settings, length, PatternCloseMessages(),
        [&](std::chrono::seconds l) {
            const auto pass = BuildPatternPass(section, settings, 0);
            const auto passes = static_cast<int>(PassesFor(l, pass->DurationMs()));
            return ScheduleRun(PatternRunPlan(section, settings, 0, passes));
        },
        stall);
}

// A song of 128 steps over four 4-beat patterns of 20 notes, every kind of step in turn.
Figures RunSong(int tempo, std::chrono::seconds length) {
    test::TempDir folder;
    for (int number = 1; number <= 4; ++number) {
        CPattern pattern;
        for (int section = 0; section < 4; ++section) {
            for (int i = 0; i < 20; ++i) {
                const auto tick = static_cast<std::uint32_t>((i * 4 * 192) / 20 + number);
                pattern.Section(section).Add(
                    (i + section) % 15, static_cast<std::int32_t>(tick / 192),
                    std::make_shared<CNote>(tick, static_cast<std::uint8_t>(70 + i)));
            }
        }
        PatternAttributes attributes;
        attributes.length = {4, 4, 4, 4};
        if (!SavePattern(pattern, attributes, folder.file(PatternFileName(number))).ok()) return {};
    }
    Song song("Bench");
    for (int i = 0; song.size() < kSongMaxSteps; ++i) {
        const auto kind = static_cast<StepKind>(i % kStepKindCount);
        song.append(MakeStep(i % 4 + 1, kind, 2 * 192));
    }
    const PlaySettings settings = BenchSettings(tempo);
    RunPlan plan;
    if (!BuildSongRunPlan(song, folder.path(), settings, plan).ok()) return {};
    auto source = std::make_shared<PlanPassSource>(plan);
    std::int64_t songMs = 0;
    for (const Pass& pass : plan.passes) songMs += pass.DurationMs();
    // The song's close has no message of its own: the CPU share ends at the last note-off.
    return RunSource(source, settings, length, plan.close, [&](std::chrono::seconds l) {
        return ScheduleRun(RepeatPlan(plan, static_cast<int>(PassesFor(l, songMs))));
    });
}

// The counting timer: sleep 1 ms, take it for one millisecond, walk every note.
Figures RunBaseline(const PlaySection& section, int tempo, std::chrono::seconds length) {
    const PlaySettings settings = BenchSettings(tempo);
    std::vector<double> errors;
    errors.reserve(1 << 20);
    double cpu = 0, wall = 0;
    bool realtime = false;
    std::vector<std::uint32_t> sent;
    sent.reserve(1 << 20);
    std::thread player([&] {
        TightenTimerSlack();
        realtime = RequestRealtime(20);
        const double cpuStart = ThreadCpuSeconds();
        const Clock::time_point start = Clock::now();
        std::int64_t elapsed = 0;
        std::int64_t callbacks = 0;
        while (Clock::now() - start < length) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++callbacks;
            const double msPerTick = MsPerTick(tempo);
            std::uint32_t lastTime = 0;
            for (int pad = 0; pad < 15; ++pad) {
                const auto& notes = section.pads[static_cast<std::size_t>(pad)];
                for (const PlayNote& note : notes) {
                    if (static_cast<std::int64_t>(note.time * msPerTick) != elapsed) continue;
                    sent.push_back(PatternNoteOn(settings, pad, note.velocity));
                    const Clock::time_point should = start + std::chrono::milliseconds(callbacks);
                    errors.push_back(Ms(Clock::now() - should));
                }
                if (!notes.empty()) lastTime = std::max(lastTime, notes.back().time);
            }
            ++elapsed;
            const double end = lastTime * msPerTick + (192 - lastTime % 192) * msPerTick;
            if (static_cast<double>(elapsed) > end) elapsed = 0;
        }
        cpu = ThreadCpuSeconds() - cpuStart;
        wall = std::chrono::duration<double>(Clock::now() - start).count();
    });
    player.join();
    Figures figures = Summarise(errors, cpu, wall);
    figures.realtime = realtime;
    return figures;
}

// What the machine allows: a thread set up as the runner's that only sleeps until absolute
// deadlines 7 ms apart and notes how late it wakes.
Figures RunFloor(std::chrono::seconds length) {
    std::vector<double> errors;
    double cpu = 0, wall = 0;
    bool realtime = false;
    std::thread sleeper([&] {
        TightenTimerSlack();
        realtime = RequestRealtime(20);
        const double cpuStart = ThreadCpuSeconds();
        const Clock::time_point start = Clock::now();
        for (Clock::time_point due = start + std::chrono::milliseconds(7); due - start < length;
             due += std::chrono::milliseconds(7)) {
            std::this_thread::sleep_until(due);
            errors.push_back(Ms(Clock::now() - due));
        }
        cpu = ThreadCpuSeconds() - cpuStart;
        wall = std::chrono::duration<double>(Clock::now() - start).count();
    });
    sleeper.join();
    Figures figures = Summarise(errors, cpu, wall);
    figures.realtime = realtime;
    return figures;
}

void Print(const char* what, int tempo, const Figures& f) {
    const std::string rate = tempo ? std::to_string(tempo) + " BPM" : "-";
    std::printf("%-9s %8s  %7zu  %7llu  %8.3f  %8.3f  %8.3f  %9.3f  %6.2f%%  %s%s\n", what,
                rate.c_str(), f.noteOns, static_cast<unsigned long long>(f.dropped), f.p50, f.p99,
                f.max, f.drift, 100.0 * f.cpuShare, f.realtime ? "SCHED_FIFO" : "normal",
                f.dueMismatches ? "  (deadlines differ from the schedule!)" : "");
}

}  // namespace
}  // namespace veldo

int main(int argc, char** argv) {
    using namespace veldo;
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10;
    const std::chrono::seconds length(std::max(1L, seconds));
    const PlaySection section = BenchSection();
    std::printf("300 notes over 8 beats, looped, %ld s per run; errors in ms\n", length.count());
    std::printf("%-9s %8s  %7s  %7s  %8s  %8s  %8s  %9s  %7s  %s\n", "player", "tempo", "events",
                "dropped", "p50", "p99", "max", "drift", "cpu", "scheduling");
    Print("sleep", 0, RunFloor(length));
    for (const int tempo : {100, 255}) {
        Print("runner", tempo, RunRunner(section, tempo, length));
        Print("counting", tempo, RunBaseline(section, tempo, length));
    }
    Print("stalled", 255, RunRunner(section, 255, length, std::chrono::milliseconds(100)));
    std::printf("a song of 128 steps, looped\n");
    for (const int tempo : {100, 255}) Print("song", tempo, RunSong(tempo, length));
    return 0;
}
