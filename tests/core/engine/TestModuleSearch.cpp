// Finding the module among the ports: matching pairs first, then the rest, in port order; a
// silent pair before the module's costs a brief probe and is left; the module's pair stays
// open; with no module, nothing stays open.

#include "EngineTestSupport.h"
// (first: see there)
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "DevicesBackend.h"
#include "midi/FileDumpSession.h"
#include "midi/LoopbackMidi.h"
#include "midi/MidiPort.h"
#include "midi/ModuleSearch.h"
#include "sim/SimulatedModule.h"

namespace veldo {
namespace {

using namespace test;

TEST(ModuleSearch, PortNamesMatchForTheTwoPortsOfOneDevice) {
    struct Row {
        const char* in;
        const char* out;
        bool match;
    };
    const Row rows[] = {
        {"VELDO PRO:VELDO PRO MIDI 1 24:0", "VELDO PRO:VELDO PRO MIDI 1 24:0", true},
        {"vsim-01:vsim", "vsim:vsim", true},  // JACK: the program's second client
        {"vsim:in", "vsim:out", true},
        {"vsim-01:vsim", "vsim-02:vsim", true},
        {"synth:out", "vsim:in", false},
        {"USB In", "USB Out", false},  // no client part: only equal names match
        {"a-b:x", "a:x", false},       // "-b" is no number
        {"", "", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PortNamesMatch(r.in, r.out), r.match) << r.in << " / " << r.out;
}

TEST(ModuleSearch, MatchingPairsComeFirstThenTheRestInPortOrder) {
    const std::vector<std::string> ins = {"Keys:in", "vsim-01:vsim", "Loop VIRTUAL:in"};
    const std::vector<std::string> outs = {"Synth:out", "vsim:vsim"};
    EXPECT_EQ(PairsToProbe(ins, outs), (std::vector<PortPair>{{1, 1}, {0, 0}, {0, 1}, {1, 0}}));
    // One side named by the user: only pairs with it.
    EXPECT_EQ(PairsToProbe(ins, outs, 0), (std::vector<PortPair>{{0, 0}, {0, 1}}));
    EXPECT_EQ(PairsToProbe(ins, outs, std::nullopt, 1), (std::vector<PortPair>{{1, 1}, {0, 1}}));
    EXPECT_TRUE(PairsToProbe({}, outs).empty());
}

class ModuleSearchTest : public ::testing::Test {
protected:
    ModuleSearchTest() : loop("VELDO Sim") {
        module = std::make_unique<SimulatedModule>(
            store.path(), [this](const Bytes& m) { loop.SendToProgram(m); });
        loop.SetPeerHandler([this](std::span<const std::uint8_t> m) { module->OnMessage(m); });
    }
    ~ModuleSearchTest() override {
        session.reset();
        loop.SetPeerHandler(nullptr);
    }
    void Start(std::vector<std::string> ins, std::vector<std::string> outs, int moduleIn,
               int moduleOut) {
        devices = std::make_unique<DevicesBackend>(loop.ProgramSide(), std::move(ins),
                                                   std::move(outs), moduleIn, moduleOut);
        port = std::make_unique<MidiPort>(*devices);
        port->EnumerateDevices();
        session = std::make_unique<FileDumpSession>(*port, dialogs);
    }

    TempDir store;
    LoopbackMidi loop;
    std::unique_ptr<SimulatedModule> module;
    std::unique_ptr<DevicesBackend> devices;
    std::unique_ptr<MidiPort> port;
    ScriptedDialogs dialogs;
    std::unique_ptr<FileDumpSession> session;
};

TEST_F(ModuleSearchTest, ASilentPairBeforeTheModulesIsLeftAndTheModulesStaysOpen) {
    Start({"Silent:in", "vsim-01:vsim"}, {"Silent:out", "vsim:vsim"}, 1, 1);
    const auto found = FindModule(*session, *port);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (PortPair{1, 1}));
    // The silent pair had its brief probe, and no more.
    EXPECT_EQ(devices->silentSends.load(), kSearchProbeSends);
    EXPECT_TRUE(session->IsInputOpen());
    EXPECT_TRUE(port->IsOutputOpen());
    EXPECT_TRUE(session->ProbeDevice());  // the module answers on what stays open
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ModuleSearchTest, PairsWithoutMatchingNamesAreTriedInPortOrder) {
    Start({"Keys", "Sim In"}, {"Synth", "Sim Out"}, 1, 1);
    const auto found = FindModule(*session, *port);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (PortPair{1, 1}));
    // (0,0), (0,1), (1,0) were tried first: two of them on a silent output.
    EXPECT_EQ(devices->silentSends.load(), 2 * kSearchProbeSends);
}

TEST_F(ModuleSearchTest, WithoutAModuleNothingStaysOpenAndNothingIsSaid) {
    Start({"Keys", "Pads"}, {"Synth", "Pads"}, 9, 9);  // the module is behind none of them
    EXPECT_FALSE(FindModule(*session, *port));
    EXPECT_FALSE(session->IsInputOpen());
    EXPECT_FALSE(port->IsOutputOpen());
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace veldo
