// Following the module through its ports: found by the search when none was chosen (a silent
// pair before it), opened by name when it was, closed when its ports vanish and opened again
// when they return, by name or found again by the search under a new name; a choice the user
// makes wins over a search under way. Nothing here sleeps: every wait is for a status, with a
// deadline.

#include "EngineTestSupport.h"
// (first: see there)
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "DevicesBackend.h"
#include "common/Messages.h"
#include "midi/FileDumpSession.h"
#include "midi/LoopbackMidi.h"
#include "midi/MidiPort.h"
#include "midi/ModuleFollower.h"
#include "sim/SimulatedModule.h"

namespace veldo {
namespace {

using namespace test;
using State = ModuleLinkState;

TEST(NextFollowMove, DecidesFromTheStateAndWhetherTheRememberedPortsAreListed) {
    const std::vector<std::string> ins = {"Keys:in", "vsim:vsim"};
    const std::vector<std::string> outs = {"Synth:out", "vsim:vsim"};
    const MidiPortNames module{"vsim:vsim", "vsim:vsim"};
    const MidiPortNames gone{"old:vsim", "old:vsim"};
    const MidiPortNames outOnly{"", "vsim:vsim"};
    struct Row {
        State state;
        MidiPortNames names;
        bool changed;
        FollowMove move;
    };
    const Row rows[] = {
        {State::Connected, module, true, FollowMove::Stay},
        {State::Connected, gone, true, FollowMove::Close},
        {State::Connected, {"vsim:vsim", "old:vsim"}, true, FollowMove::Close},  // one side gone
        {State::Gone, module, false, FollowMove::Reopen},
        {State::Gone, gone, true, FollowMove::Search},  // found again under another name?
        {State::Gone, gone, false, FollowMove::Stay},   // nothing changed: no probing
        {State::NotFound, {}, true, FollowMove::Search},
        {State::NotFound, {}, false, FollowMove::Stay},
        {State::Stopped, module, true, FollowMove::Reopen},
        {State::Stopped, outOnly, true, FollowMove::Reopen},  // only the output was chosen
        {State::Stopped, {}, true, FollowMove::Search},
        {State::Searching, gone, true, FollowMove::Stay},
    };
    for (const Row& r : rows) {
        const FollowSituation s{r.state, r.names, &ins, &outs, r.changed};
        EXPECT_EQ(NextFollowMove(s), r.move)
            << static_cast<int>(r.state) << " " << r.names.in << "/" << r.names.out;
    }
}

TEST(StartupModuleNames, TheStoredNameElseTheNameAtTheStoredIndexElseNothing) {
    const std::vector<std::string> ins = {"Keys:in", "vsim:vsim"};
    const std::vector<std::string> outs = {"vsim:vsim"};
    struct Row {
        int in, out;
        MidiPortNames stored, follow;
    };
    const Row rows[] = {
        {-1, -1, {}, {}},                                          // never chosen: search
        {-1, -1, {"vsim:vsim", "vsim:vsim"}, {}},                  // keys missing win
        {1, 0, {}, {"vsim:vsim", "vsim:vsim"}},                    // an older file: by index
        {0, 0, {"gone:in", "gone:out"}, {"gone:in", "gone:out"}},  // absent: awaited by name
        {5, 5, {}, {}},                                            // an index that lists nothing
        {1, -1, {"vsim:vsim", ""}, {"vsim:vsim", ""}},             // the input alone
    };
    for (const Row& r : rows)
        EXPECT_EQ(StartupModuleNames(ins, outs, r.in, r.out, r.stored), r.follow)
            << r.in << "/" << r.out << " " << r.stored.in;
}

// The engine over a system of several devices, the module behind one pair of them, and a
// follower whose statuses are recorded.
class ModuleFollowerTest : public ::testing::Test {
protected:
    ModuleFollowerTest() : loop("vsim") {
        module = std::make_unique<SimulatedModule>(store.path(), [this](const Bytes& m) {
            loop.SendToProgram(m);
            std::lock_guard lock(mutex);
            ++moduleSends;
            changed.notify_all();
        });
        loop.SetPeerHandler([this](std::span<const std::uint8_t> m) { module->OnMessage(m); });
    }
    ~ModuleFollowerTest() override {
        follower.reset();
        session.reset();
        loop.SetPeerHandler(nullptr);
        module.reset();  // its thread reports to the members below, which go first
    }

    void Build(std::vector<std::string> ins, std::vector<std::string> outs, int moduleIn,
               int moduleOut, EngineLimits limits = {}) {
        devices = std::make_unique<DevicesBackend>(loop.ProgramSide(), std::move(ins),
                                                   std::move(outs), moduleIn, moduleOut);
        port = std::make_unique<MidiPort>(*devices);
        port->EnumerateDevices();
        session = std::make_unique<FileDumpSession>(*port, dialogs, limits);
        follower = std::make_unique<ModuleFollower>(
            *session, *port,
            [this](const ModuleLinkStatus& status) {
                std::lock_guard lock(mutex);
                statuses.push_back(status);
                changed.notify_all();
            },
            ModuleFollower::Options{std::chrono::milliseconds(10)});
    }

    // Waits for the follower to report `state` after the `from`-th report; the report.
    ModuleLinkStatus WaitFor(State state, std::size_t from = 0) {
        std::unique_lock lock(mutex);
        const bool seen = changed.wait_for(lock, 10s, [&] {
            for (std::size_t i = from; i < statuses.size(); ++i)
                if (statuses[i].state == state) return true;
            return false;
        });
        EXPECT_TRUE(seen) << "no report of state " << static_cast<int>(state);
        for (std::size_t i = from; i < statuses.size(); ++i)
            if (statuses[i].state == state) return statuses[i];
        return {};
    }
    std::size_t Reports() {
        std::lock_guard lock(mutex);
        return statuses.size();
    }

    TempDir store;
    LoopbackMidi loop;
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<DevicesBackend> devices;
    std::unique_ptr<MidiPort> port;
    ScriptedDialogs dialogs;
    std::unique_ptr<FileDumpSession> session;
    std::unique_ptr<ModuleFollower> follower;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ModuleLinkStatus> statuses;
    int moduleSends = 0;
};

TEST_F(ModuleFollowerTest, WithNoPortChosenTheSearchFindsTheModuleBehindASilentPair) {
    Build({"Silent:in", "vsim-01:vsim"}, {"Silent:out", "vsim:vsim"}, 1, 1);
    follower->Start({});
    const ModuleLinkStatus found = WaitFor(State::Connected);
    EXPECT_EQ(found.names, (MidiPortNames{"vsim-01:vsim", "vsim:vsim"}));
    EXPECT_EQ(statuses.front().state, State::Searching);
    EXPECT_GT(devices->silentSends.load(), 0);
    EXPECT_TRUE(session->ProbeDevice());
    EXPECT_TRUE(dialogs.Messages().empty());  // no box at any time
}

TEST_F(ModuleFollowerTest, ChosenPortsThatAreListedOpenByNameWithoutAProbe) {
    Build({"Silent:in", "vsim:vsim"}, {"Silent:out", "vsim:vsim"}, 1, 1);
    follower->Start({"vsim:vsim", "vsim:vsim"});
    EXPECT_EQ(WaitFor(State::Connected).names, (MidiPortNames{"vsim:vsim", "vsim:vsim"}));
    EXPECT_EQ(devices->silentSends.load(), 0);
    EXPECT_TRUE(session->ProbeDevice());
}

TEST_F(ModuleFollowerTest, UnpluggedPortsCloseAndReopenByNameWhenTheyReturn) {
    // A probe that waited out its intervals would take hours here: transfers meet the closed
    // ports and fail at once instead.
    EngineLimits patient;
    patient.probeInterval = std::chrono::hours(1);
    Build({"Silent:in", "vsim:vsim"}, {"Silent:out", "vsim:vsim"}, 1, 1, patient);
    follower->Start({"vsim:vsim", "vsim:vsim"});
    WaitFor(State::Connected);

    std::size_t mark = Reports();
    devices->SetDevices({"Silent:in"}, {"Silent:out"}, DevicesBackend::kNone,
                        DevicesBackend::kNone);
    EXPECT_EQ(WaitFor(State::Gone, mark).names, (MidiPortNames{"vsim:vsim", "vsim:vsim"}));
    EXPECT_FALSE(session->IsInputOpen());
    EXPECT_FALSE(port->IsOutputOpen());  // the players' notes go nowhere, and fail at once
    EXPECT_FALSE(port->SendShortMessage(0x403C99));
    std::vector<std::string> names, sizes;
    EXPECT_FALSE(session->GetFileNames(names, sizes));
    EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(msg::kConnectFailed)});
    dialogs.Clear();

    // Back, now listed first: found by its name, not by its old index.
    mark = Reports();
    devices->SetDevices({"vsim:vsim", "Silent:in"}, {"vsim:vsim", "Silent:out"}, 0, 0);
    EXPECT_EQ(WaitFor(State::Connected, mark).names, (MidiPortNames{"vsim:vsim", "vsim:vsim"}));
    EXPECT_TRUE(session->ProbeDevice());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ModuleFollowerTest, AModuleBackUnderAnotherNameIsFoundAgainByTheSearch) {
    Build({"vsim:vsim"}, {"vsim:vsim"}, 0, 0);
    follower->Start({"vsim:vsim", "vsim:vsim"});
    WaitFor(State::Connected);
    std::size_t mark = Reports();
    devices->SetDevices({}, {}, DevicesBackend::kNone, DevicesBackend::kNone);
    WaitFor(State::Gone, mark);
    // Restarted while the old client's name was still taken: JACK gave it a "-02".
    mark = Reports();
    devices->SetDevices({"Silent:in", "vsim-02:vsim"}, {"Silent:out", "vsim-02:vsim"}, 1, 1);
    EXPECT_EQ(WaitFor(State::Connected, mark).names,
              (MidiPortNames{"vsim-02:vsim", "vsim-02:vsim"}));
    EXPECT_TRUE(session->ProbeDevice());
}

TEST_F(ModuleFollowerTest, ChosenPortsThatAreAbsentAreSearchedForAndAwaited) {
    Build({"Silent:in"}, {"Silent:out"}, DevicesBackend::kNone, DevicesBackend::kNone);
    follower->Start({"vsim:vsim", "vsim:vsim"});
    WaitFor(State::Searching);
    // Nothing answers: the chosen ports stay awaited, and nothing is left open.
    const ModuleLinkStatus none = WaitFor(State::Gone);
    EXPECT_EQ(none.names, (MidiPortNames{"vsim:vsim", "vsim:vsim"}));
    EXPECT_FALSE(session->IsInputOpen());
    EXPECT_FALSE(port->IsOutputOpen());
    const std::size_t mark = Reports();
    devices->SetDevices({"Silent:in", "vsim:vsim"}, {"Silent:out", "vsim:vsim"}, 1, 1);
    EXPECT_EQ(WaitFor(State::Connected, mark).names, (MidiPortNames{"vsim:vsim", "vsim:vsim"}));
}

TEST_F(ModuleFollowerTest, AChoiceMadeDuringASearchWinsOverWhatTheSearchFinds) {
    // Many silent pairs before the module's: the search takes a while to reach it.
    std::vector<std::string> ins, outs;
    for (int i = 0; i < 6; ++i) {
        ins.push_back("Silent" + std::to_string(i) + ":in");
        outs.push_back("Other" + std::to_string(i) + ":out");
    }
    ins.push_back("vsim:vsim");
    outs.push_back("vsim:vsim");
    Build(ins, outs, 6, 6);
    follower->Start({});
    WaitFor(State::Searching);
    follower->Choose([&] {
        session->OpenInputQuietly(0);
        port->OpenOutput(0);
        return MidiPortNames{"Silent0:in", "Other0:out"};
    });
    const ModuleLinkStatus chosen = WaitFor(State::Connected);
    EXPECT_EQ(chosen.names, (MidiPortNames{"Silent0:in", "Other0:out"}));
    // However the search ends, the user's ports stay open and are what the follower follows.
    follower.reset();
    EXPECT_TRUE(session->IsInputOpen());
    EXPECT_TRUE(port->IsOutputOpen());
    std::lock_guard lock(mutex);
    EXPECT_EQ(statuses.back().names, (MidiPortNames{"Silent0:in", "Other0:out"}));
}

TEST_F(ModuleFollowerTest, FindNowAnswersThePairThatAnswered) {
    Build({"Silent:in", "vsim:vsim"}, {"Silent:out", "vsim:vsim"}, 1, 1);
    follower->Start({"Silent:in", "Silent:out"});  // a wrong choice, opened by name
    WaitFor(State::Connected);
    std::mutex m;
    std::condition_variable done;
    std::optional<std::optional<MidiPortNames>> answer;
    follower->FindNow([&](std::optional<MidiPortNames> names) {
        std::lock_guard lock(m);
        answer = names;
        done.notify_all();
    });
    std::unique_lock lock(m);
    ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (MidiPortNames{"vsim:vsim", "vsim:vsim"}));
    EXPECT_EQ(follower->Status().names, (MidiPortNames{"vsim:vsim", "vsim:vsim"}));
}

TEST_F(ModuleFollowerTest, ATransferRunningWhenThePortsVanishEndsWithNothingPartialKept) {
    Build({"vsim:vsim"}, {"vsim:vsim"}, 0, 0);
    follower->Start({"vsim:vsim", "vsim:vsim"});
    WaitFor(State::Connected);
    TempDir local;
    session->SetReceiveFolder(local.path());
    store.write("Kit001.kit", RandomBytes(60000, 5));  // under way when the cable goes
    std::size_t mark = Reports();
    std::thread unplug([&] {
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, 10s, [&] { return moduleSends >= 3; });
        }
        devices->SetDevices({}, {}, DevicesBackend::kNone, DevicesBackend::kNone);
    });
    EXPECT_FALSE(session->RequestFile("Kit001.kit"));
    unplug.join();
    WaitFor(State::Gone, mark);
    EXPECT_TRUE(FolderContents(local.path()).empty());
    EXPECT_FALSE(dialogs.Messages().empty());  // the upload's own time-out message
}

}  // namespace
}  // namespace veldo
