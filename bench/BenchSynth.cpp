// The built-in drum synth's costs: how fast a 128-step song renders to a file (as a multiple of
// real time), what the sound buffer adds between a player's send and the sound card, the CPU
// share of the process while a 300-note section plays through the synth at 255 BPM, and the
// scheduling each of the process's threads got meanwhile (the player asks SCHED_FIFO itself,
// then RealtimeKit; the synth's audio thread is the sound system's or FluidSynth's).
//
//   bench_synth [seconds of playing]     (10 by default)
//
// Without a sound device a stand-in thread pulls the same blocks at the sound card's pace. Not a
// test: the figures depend on the machine and its load.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CpuTime.h"
#include "RealtimeKit.h"
#include "TempDir.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"
#include "player/PatternPassSource.h"
#include "player/PatternSchedule.h"
#include "player/PlaySection.h"
#include "player/PlayerRunner.h"
#include "player/RunTimeline.h"
#include "player/SongSchedule.h"
#include "player/ThreadPriority.h"
#include "song/Song.h"
#include "song/SongStep.h"
#include "synth/AudioRender.h"
#include "synth/DrumSynth.h"
#include "synth/SoundfontChoice.h"
#include "synth/SynthAudio.h"

namespace veldo {
namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() { return bench::CpuSeconds(RUSAGE_SELF); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

PlaySettings Settings(int tempo) {
    PlaySettings settings;
    settings.tempo = tempo;
    for (std::size_t i = 0; i < settings.table.size(); ++i)
        settings.table[i] = static_cast<std::uint8_t>(35 + i * 2);
    return settings;
}

// 300 notes over 8 beats on the 15 pads.
CPatternSection BusySection() {
    CPatternSection section;
    constexpr int kNotes = 300;
    constexpr std::uint32_t kTicks = 8 * 192;
    for (int i = 0; i < kNotes; ++i) {
        const std::uint32_t tick = static_cast<std::uint32_t>(i) * kTicks / kNotes;
        section.Add(i % 15, static_cast<std::int32_t>(tick / 192),
                    std::make_shared<CNote>(tick, static_cast<std::uint8_t>(60 + i % 60)));
    }
    return section;
}

// 128 steps over two patterns of four beats (32 and 300 notes), at 120 BPM.
void RenderSong(const std::string& soundfont) {
    test::TempDir dir;
    CPattern groove;
    for (int i = 0; i < 32; ++i)
        groove.Section(0).Add(i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : 6), i / 8,
                              std::make_shared<CNote>(static_cast<std::uint32_t>(i * 24), 100));
    CPattern busy;
    busy.Section(0) = BusySection();
    PatternAttributes four;
    four.length = {4, 4, 4, 4};
    PatternAttributes eight;
    eight.length = {8, 8, 8, 8};
    if (!SavePattern(groove, four, dir.file(PatternFileName(1))) ||
        !SavePattern(busy, eight, dir.file(PatternFileName(2)))) {
        std::printf("cannot write the patterns\n");
        return;
    }
    Song song("Bench");
    for (int i = 0; i < 128; ++i) song.append(MakeStep(i % 8 == 7 ? 2 : 1, StepKind::kMainA));
    RunPlan plan;
    if (!BuildSongRunPlan(song, dir.path(), Settings(120), plan)) {
        std::printf("cannot build the song\n");
        return;
    }
    const RunSchedule run = ScheduleRun(plan);
    Status status = Status::Ok();
    const auto loadStart = Clock::now();
    auto synth = DrumSynth::Create(soundfont, status);
    if (!synth) {
        std::printf("%s\n", status.message().c_str());
        return;
    }
    const double loadSeconds = Seconds(Clock::now() - loadStart);
    RenderedAudio audio;
    const auto start = Clock::now();
    RenderRun(run, *synth, audio);
    const double renderSeconds = Seconds(Clock::now() - start);
    const auto writeStart = Clock::now();
    const Status written = WriteAudioFile(dir.file("song.wav"), audio);
    const double writeSeconds = Seconds(Clock::now() - writeStart);
    const double audioSeconds = static_cast<double>(audio.Frames()) / audio.sampleRate;
    std::printf(
        "%-38s %6.1f s of sound (%zu messages): render %.2f s = %.0fx real time; "
        "with the WAV written %.2f s = %.0fx (soundfont load %.2f s)%s\n",
        soundfont.c_str(), audioSeconds, run.messages.size(), renderSeconds,
        audioSeconds / renderSeconds, renderSeconds + writeSeconds,
        audioSeconds / (renderSeconds + writeSeconds), loadSeconds,
        written ? "" : " [write failed]");
}

// Every thread of the process with its name and scheduling.
void PrintThreads(long playerTid) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        // utime and stime: fields 14 and 15 of stat, after the name in parentheses.
        std::ifstream statFile(task + "/stat");
        std::string stat;
        std::getline(statFile, stat);
        const std::size_t close = stat.rfind(')');
        double cpu = 0;
        if (close != std::string::npos) {
            std::istringstream fields(stat.substr(close + 2));
            std::string field;
            long ticks = 0;
            for (int i = 3; i <= 15 && fields >> field; ++i)
                if (i >= 14) ticks += std::strtol(field.c_str(), nullptr, 10);
            cpu = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
        }
        std::printf("  thread %-7ld %-16s %-14s %6.2f s CPU%s\n", tid, name.c_str(),
                    SchedulingOf(tid).c_str(), cpu, tid == playerTid ? "  (the player)" : "");
    }
    ::closedir(tasks);
}

// The synth's own share of the playing: the same section rendered offline for as long.
void RenderBusySection(const std::string& soundfont, std::chrono::seconds length) {
    Status status = Status::Ok();
    auto synth = DrumSynth::Create(soundfont, status);
    if (!synth) return;
    const PlaySection section = SnapshotSection(BusySection());
    const int passes = static_cast<int>(length.count() * 255 / 60 / 8) + 1;
    const RunSchedule run = ScheduleRun(PatternRunPlan(section, Settings(255), 0, passes));
    RenderedAudio audio;
    const auto start = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    RenderRun(run, *synth, audio);
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double wall = Seconds(Clock::now() - start);
    const double seconds = static_cast<double>(audio.Frames()) / audio.sampleRate;
    std::printf(
        "the same section rendered offline: %.1f s of sound in %.2f s (%.2f s CPU): the "
        "synthesis alone is %.1f %% of one core\n",
        seconds, wall, cpu, 100.0 * cpu / seconds);
}

void PlayThroughSynth(const std::string& soundfont, std::chrono::seconds length) {
    Status status = Status::Ok();
    auto synth = DrumSynth::Create(soundfont, status);
    if (!synth) {
        std::printf("%s\n", status.message().c_str());
        return;
    }
    const AudioSetup setup;
    auto audio = SynthAudio::Open(*synth, setup);
    // No sound device: a thread of ours pulls period after period at the sound card's pace.
    std::atomic<bool> pulling{!audio};
    std::thread standIn;
    if (audio) {
        std::printf("sound: driver %s, %d periods of %d frames at %d Hz: %.2f ms of buffer\n",
                    audio->Driver().c_str(), audio->Periods(), audio->PeriodFrames(),
                    synth->SampleRate(), audio->BufferMs());
    } else {
        std::printf(
            "sound: no sound device; a stand-in thread pulls %d frames every %.2f ms "
            "(%d periods: %.2f ms of buffer)\n",
            setup.periodFrames, 1000.0 * setup.periodFrames / synth->SampleRate(), setup.periods,
            1000.0 * setup.periodFrames * setup.periods / synth->SampleRate());
        standIn = std::thread([&] {
            std::vector<std::int16_t> block(static_cast<std::size_t>(setup.periodFrames) * 2);
            const auto period =
                std::chrono::nanoseconds(1000000000LL * setup.periodFrames / synth->SampleRate());
            auto next = Clock::now();
            while (pulling.load()) {
                synth->Render(block);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    }

    PlayerOptions options;
    options.broker = gui::MakeThreadRealtime;
    DrumSynth& out = *synth;
    auto source = std::make_shared<PatternPassSource>(
        std::make_shared<const PlaySection>(SnapshotSection(BusySection())));
    PlayerRunner player([&out](std::uint32_t m) { out.SendShort(m); }, source, Settings(255),
                        options);
    player.SetLoop(true);
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    player.TogglePlay();
    std::this_thread::sleep_for(length / 2);
    std::printf("threads while playing:\n");
    PrintThreads(player.ThreadId());
    std::this_thread::sleep_for(length - length / 2);
    std::printf("at the end:\n");
    PrintThreads(player.ThreadId());
    player.Stop();
    player.Sync();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double wall = Seconds(Clock::now() - start);
    std::printf(
        "300 notes over 8 beats at 255 BPM for %.1f s: the process used %.1f %% of one "
        "core (player %s)\n",
        wall, 100.0 * cpu / wall, player.Realtime() ? "real-time" : "not real-time");
    pulling.store(false);
    if (standIn.joinable()) standIn.join();
}

}  // namespace
}  // namespace veldo

int main(int argc, char** argv) {
    using namespace veldo;
    // RealtimeKit is reached through Qt's D-Bus connection.
    QCoreApplication app(argc, argv);
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10;
    const std::chrono::seconds length(std::max(1L, seconds));
    std::printf("render: a song of 128 steps (120 BPM), 48 kHz, 16-bit stereo\n");
    for (const char* soundfont : {kSystemSoundfont, kSmallSystemSoundfont}) RenderSong(soundfont);
    PlayThroughSynth(ChooseSoundfont(""), length);
    RenderBusySection(ChooseSoundfont(""), length);
    return 0;
}
