// Plug and play through a real JACK server (started here with the dummy driver):
// - the time from a module's ports appearing to the program having opened them again (the
//   follower looks every second, its default): p50 and max over the rounds;
// - what watching costs while nothing changes: the CPU time of one look at the device names
//   (both directions, on the calling thread), and the whole process's CPU over wall time for a
//   quiet stretch with the follower watching and again without it (the JACK clients of the
//   open ports cost the same in both; the difference is the watching).
//
//   bench_follow [rounds] [quiet seconds]     (10 and 10 by default)
//
// Not a test: the figures depend on the machine and its load.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/core/midi/JackTestServer.h"
#include "CpuTime.h"
#include "ScriptedDialogs.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "midi/ModuleFollower.h"
#include "midi/RtMidiBackend.h"

namespace veldo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The module's two ports, as veldo-sim opens them (nothing answers here: the follower opens
// remembered ports by their names without a probe).
std::unique_ptr<RtMidiBackend> PlugIn() {
    auto module = RtMidiBackend::Create("jack", "vsim");
    if (!module || !module->OpenVirtualInput("vsim", [](std::span<const std::uint8_t>) {}) ||
        !module->OpenVirtualOutput("vsim"))
        return nullptr;
    return module;
}

std::string Named(const std::vector<std::string>& names, const std::string& client) {
    for (const std::string& name : names)
        if (name.starts_with(client)) return name;
    return {};
}

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    ModuleLinkState state = ModuleLinkState::Stopped;

    void Set(ModuleLinkState s) {
        std::lock_guard lock(mutex);
        state = s;
        changed.notify_all();
    }
    bool Await(ModuleLinkState s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return state == s; });
    }
};

int Run(int rounds, int quietSeconds) {
    if (!test::OnPath("jackd") || !test::OnPath("jack_wait")) {
        std::fprintf(stderr, "jackd is not installed\n");
        return 1;
    }
    const auto server = test::JackServer::Start();
    if (!server) {
        std::fprintf(stderr, "no JACK server could be started\n");
        return 1;
    }
    test::ScopedEnv env("JACK_DEFAULT_SERVER", server->name());
    auto backend = RtMidiBackend::Create("jack", "veldo");
    MidiPort port(*backend);
    test::ScriptedDialogs dialogs;
    FileDumpSession engine(port, dialogs);

    auto module = PlugIn();
    if (!module) {
        std::fprintf(stderr, "the module's ports could not be opened\n");
        return 1;
    }
    const MidiPortNames names{Named(backend->InputNames(), "vsim"),
                              Named(backend->OutputNames(), "vsim")};
    Watch watch;
    auto follower = std::make_unique<ModuleFollower>(
        engine, port, [&watch](const ModuleLinkStatus& s) { watch.Set(s.state); });
    follower->Start(names);
    if (!watch.Await(ModuleLinkState::Connected)) {
        std::fprintf(stderr, "the module's ports were not opened\n");
        return 1;
    }

    std::vector<double> reopenMs;
    for (int round = 0; round < rounds; ++round) {
        module.reset();
        if (!watch.Await(ModuleLinkState::Gone)) return 1;
        const Clock::time_point plugged = Clock::now();
        module = PlugIn();
        if (!module || !watch.Await(ModuleLinkState::Connected)) return 1;
        reopenMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - plugged).count());
    }
    std::sort(reopenMs.begin(), reopenMs.end());
    std::printf(
        "ports appearing -> opened again (%d rounds, looks every second): p50 %.0f ms, "
        "max %.0f ms\n",
        rounds, reopenMs[reopenMs.size() / 2], reopenMs.back());

    // One look: both directions listed, as the follower does, apart enough that each asks the
    // JACK server whether it still runs (the sleeps cost this thread no CPU).
    constexpr int kLooks = 20;
    double lookSeconds = 0;
    for (int i = 0; i < kLooks; ++i) {
        std::this_thread::sleep_for(150ms);
        const double start = bench::CpuSeconds(RUSAGE_THREAD);
        (void)backend->InputNames();
        (void)backend->OutputNames();
        lookSeconds += bench::CpuSeconds(RUSAGE_THREAD) - start;
    }
    const double lookUs = lookSeconds / kLooks * 1e6;
    std::printf("one look at the device names: %.1f us CPU -> %.4f %% of one core at 1 look/s\n",
                lookUs, lookUs / 1e6 * 100);

    const auto quiet = [&] {
        const double cpu = bench::CpuSeconds(RUSAGE_SELF);
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(quietSeconds));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        return (bench::CpuSeconds(RUSAGE_SELF) - cpu) / wall * 100;
    };
    const double watching = quiet();
    follower.reset();  // the ports stay open
    const double notWatching = quiet();
    std::printf(
        "process CPU over %d s of nothing changing: %.3f %% watching, %.3f %% not "
        "watching: the watching costs %.3f %% of one core\n",
        quietSeconds, watching, notWatching, watching - notWatching);
    module.reset();
    return 0;
}

}  // namespace
}  // namespace veldo

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int quiet = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    return veldo::Run(rounds, quiet);
}
