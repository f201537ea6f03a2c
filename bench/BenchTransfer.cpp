// The transfer engine against the simulated module over the in-process loopback:
// - our own CPU time per 112-byte packet, for an upload and a download;
// - our CPU time over wall time while the engine waits for a module that answers each packet
//   after 5 ms (waiting must not burn CPU).
// "Our own" is the engine's threads: the thread that runs the operation and the engine's
// receive thread, each on its own CPU clock. The simulated module and the loopback's delivery
// threads stand for the module and the MIDI system and are left out; the whole process's figure
// is given beside it (process_cpu_us_per_packet, process_cpu_over_wall_pct).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "midi/FileDumpSession.h"
#include "midi/LoopbackMidi.h"
#include "midi/MidiPort.h"
#include "sim/SimulatedModule.h"

namespace veldo {
namespace {

double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ClockSeconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Learns the CPU clock of the engine's receive thread, where the engine reports progress.
class ReceiveThreadClock : public FileDumpObserver {
public:
    void OnProgress(std::size_t, std::size_t) override {
        if (known_.load(std::memory_order_acquire)) return;
        clockid_t clock{};
        if (::pthread_getcpuclockid(::pthread_self(), &clock) != 0) return;
        clock_ = clock;
        known_.store(true, std::memory_order_release);
    }
    bool Known() const { return known_.load(std::memory_order_acquire); }
    double Seconds() const { return Known() ? ClockSeconds(clock_) : 0; }

private:
    std::atomic<bool> known_{false};
    clockid_t clock_{};
};

// The CPU time of the engine's threads (the caller's and the receive thread) and of the whole
// process, from construction to Stop.
class CpuSpan {
public:
    explicit CpuSpan(const ReceiveThreadClock& receive)
        : receive_(receive),
          ours_(ClockSeconds(CLOCK_THREAD_CPUTIME_ID) + receive.Seconds()),
          process_(ProcessCpuSeconds()) {}
    void Stop(double& ours, double& process) const {
        ours += ClockSeconds(CLOCK_THREAD_CPUTIME_ID) + receive_.Seconds() - ours_;
        process += ProcessCpuSeconds() - process_;
    }

private:
    const ReceiveThreadClock& receive_;
    double ours_;
    double process_;
};

void WriteRandomFile(const std::string& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out.put(static_cast<char>(x >> 16));
    }
}

// The engine on one end of the cable, the module on the other.
struct Link {
    explicit Link(SimTiming timing = {}) : loop("Demo Module"), port(loop.ProgramSide()) {
        module = std::make_unique<SimulatedModule>(
            store.path(), [this](const Bytes& m) { loop.SendToProgram(m); }, SimFaults{}, timing);
        loop.SetPeerHandler([this](std::span<const std::uint8_t> m) { module->OnMessage(m); });
        port.EnumerateDevices();
        session = std::make_unique<FileDumpSession>(port, dialogs, EngineLimits{}.Scaled(20));
        session->SetObserver(&receiveClock);
        session->SetReceiveFolder(local.path());
        session->OpenInput(0);
        session->OpenOutput(0);
        // One small upload first: it shows the engine's receive thread to the clock.
        WriteRandomFile(store.file("Kit100.kit"), 10);
        if (!session->RequestFile("Kit100.kit") || !receiveClock.Known()) ready = false;
    }
    ~Link() {
        loop.SetPeerHandler(nullptr);
        session.reset();
        module.reset();
    }
    test::TempDir store, local;
    LoopbackMidi loop;
    MidiPort port;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<FileDumpSession> session;
    ReceiveThreadClock receiveClock;
    bool ready = true;
};

constexpr std::size_t kPackets = 1000;
constexpr std::size_t kFileSize = kPackets * 112;

void BM_UploadPerPacket(benchmark::State& state) {
    Link link;
    if (!link.ready) state.SkipWithError("the engine's receive thread was not seen");
    WriteRandomFile(link.store.file("Song001.song"), kFileSize);
    double cpu = 0, process = 0;
    for (auto _ : state) {
        const CpuSpan span(link.receiveClock);
        if (!link.session->RequestFile("Song001.song")) state.SkipWithError("upload failed");
        span.Stop(cpu, process);
    }
    const double packets = static_cast<double>(state.iterations() * kPackets);
    state.counters["cpu_us_per_packet"] = cpu * 1e6 / packets;
    state.counters["process_cpu_us_per_packet"] = process * 1e6 / packets;
    state.counters["packets"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UploadPerPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadPerPacket(benchmark::State& state) {
    Link link;
    if (!link.ready) state.SkipWithError("the engine's receive thread was not seen");
    const std::string path = link.local.file("Song010.song");
    WriteRandomFile(path, kFileSize);
    double cpu = 0, process = 0;
    for (auto _ : state) {
        const CpuSpan span(link.receiveClock);
        if (!link.session->SendFile(path)) state.SkipWithError("download failed");
        link.module->WaitUntilIdle(std::chrono::seconds(10));
        span.Stop(cpu, process);
    }
    const double packets = static_cast<double>(state.iterations() * kPackets);
    state.counters["cpu_us_per_packet"] = cpu * 1e6 / packets;
    state.counters["process_cpu_us_per_packet"] = process * 1e6 / packets;
    state.counters["packets"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DownloadPerPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

// A module that takes 5 ms over each packet: the wall time is the module's, the CPU time ours.
void BM_WaitingForASlowModule(benchmark::State& state) {
    SimTiming timing;
    timing.answerDelay = std::chrono::milliseconds(5);
    Link link(timing);
    if (!link.ready) state.SkipWithError("the engine's receive thread was not seen");
    WriteRandomFile(link.store.file("Song001.song"), 40 * 112);
    double cpu = 0, process = 0, wall = 0;
    for (auto _ : state) {
        const CpuSpan span(link.receiveClock);
        const auto start = std::chrono::steady_clock::now();
        if (!link.session->RequestFile("Song001.song")) state.SkipWithError("upload failed");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        span.Stop(cpu, process);
    }
    state.counters["cpu_over_wall_pct"] = 100.0 * cpu / wall;
    state.counters["process_cpu_over_wall_pct"] = 100.0 * process / wall;
}
BENCHMARK(BM_WaitingForASlowModule)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace veldo

BENCHMARK_MAIN();
