// The program's side of plug and play through a real JACK server: the engine and its follower
// over RtMidi start before any module is there; a silent device (another MIDI program) comes
// first, then veldo-sim; the follower finds the module behind the silent client, closes its
// ports when veldo-sim stops, and opens them again when it starts once more under the same
// name. Nothing sleeps to wait: every wait is for a report, with a deadline.
//
// VELDO_SIM names the veldo-sim program (ctest sets it).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "../core/midi/JackTestServer.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "midi/ModuleFollower.h"
#include "midi/RtMidiBackend.h"

namespace veldo {
namespace {

using namespace std::chrono_literals;

// A veldo-sim of its own, stopped with SIGTERM (as a user's Ctrl-C would) when it goes.
class Sim {
public:
    Sim(const std::string& name, const std::string& store, bool silent) {
        std::vector<std::string> args = {
            std::getenv("VELDO_SIM"), "--api", "jack", "--name", name, "--store", store};
        if (silent) args.push_back("--silent");
        pid_ = test::Spawn(args);
    }
    ~Sim() { Stop(); }
    void Stop() { test::Stop(pid_); }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

class FollowTheModule : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("VELDO_SIM")) GTEST_SKIP() << "VELDO_SIM names no veldo-sim";
        if (!test::OnPath("jackd") || !test::OnPath("jack_wait"))
            GTEST_SKIP() << "jackd is not installed";
        server_ = test::JackServer::Start();
        ASSERT_TRUE(server_) << "no JACK server could be started";
        env_.emplace("JACK_DEFAULT_SERVER", server_->name());
        backend_ = RtMidiBackend::Create("jack", "veldo");
        port_ = std::make_unique<MidiPort>(*backend_);
        port_->EnumerateDevices();
        engine_ = std::make_unique<FileDumpSession>(*port_, dialogs_);
        ModuleFollower::Options options;
        options.lookInterval = 100ms;
        options.devicesChanged = [this] { Report(); };
        follower_ = std::make_unique<ModuleFollower>(
            *engine_, *port_, [this](const ModuleLinkStatus&) { Report(); }, options);
    }
    void TearDown() override {
        follower_.reset();
        engine_.reset();
        port_.reset();
        backend_.reset();
    }

    void Report() {
        std::lock_guard lock(mutex_);
        ++reports_;
        changed_.notify_all();
    }
    // Waits until `done` holds, looking again at every report; false after the deadline.
    template <class Done>
    bool Await(Done done, std::chrono::seconds deadline = 20s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] {
            lock.unlock();
            const bool ok = done();
            lock.lock();
            return ok;
        });
    }
    bool AwaitState(ModuleLinkState state) {
        return Await([&] { return follower_->Status().state == state; });
    }
    bool Listed(const std::string& client) {
        const auto names = backend_->InputNames();
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return n.starts_with(client); });
    }

    std::unique_ptr<test::JackServer> server_;
    std::optional<test::ScopedEnv> env_;
    test::ScriptedDialogs dialogs_;
    std::unique_ptr<RtMidiBackend> backend_;
    std::unique_ptr<MidiPort> port_;
    std::unique_ptr<FileDumpSession> engine_;
    std::unique_ptr<ModuleFollower> follower_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int reports_ = 0;
};

TEST_F(FollowTheModule, FoundBehindASilentClientAndFollowedThroughAStopAndARestart) {
    test::TempDir silentStore, store;
    store.write("Kit001.kit", Bytes(300, 0x22));
    follower_->Start({});  // nothing chosen, nothing there yet
    ASSERT_TRUE(AwaitState(ModuleLinkState::NotFound));

    Sim silent("asilent", silentStore.path(), true);
    ASSERT_TRUE(silent.started());
    ASSERT_TRUE(Await([&] { return Listed("asilent"); }));
    auto sim = std::make_unique<Sim>("vsim", store.path(), false);
    ASSERT_TRUE(Await([&] { return follower_->Status().state == ModuleLinkState::Connected; }))
        << "the module was not found";
    const MidiPortNames names = follower_->Status().names;
    EXPECT_TRUE(names.in.starts_with("vsim")) << names.in;
    EXPECT_TRUE(names.out.starts_with("vsim")) << names.out;
    // The silent client is listed before the module: it was tried and left.
    const auto inputs = backend_->InputNames();
    EXPECT_LT(std::find_if(inputs.begin(), inputs.end(),
                           [](const std::string& n) { return n.starts_with("asilent"); }),
              std::find(inputs.begin(), inputs.end(), names.in));
    std::vector<std::string> files, sizes;
    ASSERT_TRUE(engine_->GetFileNames(files, sizes));
    EXPECT_EQ(files, std::vector<std::string>{"Kit001.kit"});

    // veldo-sim stops: the ports close; transfers fail without waiting for the module.
    sim->Stop();
    ASSERT_TRUE(AwaitState(ModuleLinkState::Gone));
    EXPECT_EQ(follower_->Status().names, names);
    EXPECT_FALSE(engine_->IsInputOpen());
    EXPECT_FALSE(port_->IsOutputOpen());

    // Started again under the same name: opened again by its names.
    sim = std::make_unique<Sim>("vsim", store.path(), false);
    ASSERT_TRUE(AwaitState(ModuleLinkState::Connected));
    EXPECT_EQ(follower_->Status().names, names);
    EXPECT_TRUE(dialogs_.Messages().empty());
    files.clear();
    ASSERT_TRUE(engine_->GetFileNames(files, sizes));
    EXPECT_EQ(files, std::vector<std::string>{"Kit001.kit"});
    sim.reset();
}

}  // namespace
}  // namespace veldo
