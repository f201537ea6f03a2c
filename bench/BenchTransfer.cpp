// The transfer engine against the simulated module over the in-process loopback:
// - our own time per 112-byte packet, for an upload and a download (CPU time of the whole
//   process: engine, loopback and module are all ours);
// - CPU time over wall time while the engine waits for a module that answers each packet
//   after 5 ms (waiting must not burn CPU).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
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
        session->SetReceiveFolder(local.path());
        session->OpenInput(0);
        session->OpenOutput(0);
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
};

constexpr std::size_t kPackets = 1000;
constexpr std::size_t kFileSize = kPackets * 112;

void BM_UploadPerPacket(benchmark::State& state) {
    Link link;
    WriteRandomFile(link.store.file("Song001.song"), kFileSize);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        if (!link.session->RequestFile("Song001.song")) state.SkipWithError("upload failed");
        cpu += ProcessCpuSeconds() - before;
    }
    const double packets = static_cast<double>(state.iterations() * kPackets);
    state.counters["cpu_us_per_packet"] = cpu * 1e6 / packets;
    state.counters["packets"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UploadPerPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadPerPacket(benchmark::State& state) {
    Link link;
    const std::string path = link.local.file("Song010.song");
    WriteRandomFile(path, kFileSize);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        if (!link.session->SendFile(path)) state.SkipWithError("download failed");
        link.module->WaitUntilIdle(std::chrono::seconds(10));
        cpu += ProcessCpuSeconds() - before;
    }
    const double packets = static_cast<double>(state.iterations() * kPackets);
    state.counters["cpu_us_per_packet"] = cpu * 1e6 / packets;
    state.counters["packets"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DownloadPerPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

// A module that takes 5 ms over each packet: the wall time is the module's, the CPU time ours.
void BM_WaitingForASlowModule(benchmark::State& state) {
    SimTiming timing;
    timing.answerDelay = std::chrono::milliseconds(5);
    Link link(timing);
    WriteRandomFile(link.store.file("Song001.song"), 40 * 112);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!link.session->RequestFile("Song001.song")) state.SkipWithError("upload failed");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_over_wall_pct"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_WaitingForASlowModule)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace veldo

BENCHMARK_MAIN();
