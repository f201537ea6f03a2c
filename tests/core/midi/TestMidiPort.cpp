/*
 * Checks MidiPort against a recording double of the MIDI system whose device lists, open result
 * and send result each test sets, and which logs the port's open and close calls, SysEx messages
 * and short messages. Every test builds its own backend before the port and then changes the
 * backend's lists under it, so each check shows what the port does when it lists devices again,
 * reopens the output or repairs a stored index. The tests cover the device tables capped at
 * sixteen per direction, when the output must be reopened, refused long sends, threading during an
 * open and between long sends, name lookup, and index repair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Bytes.h"
#include "midi/MidiPort.h"

namespace veldo {
namespace {

// A MIDI system whose devices the test sets, recording what the port asks of it.
class RecordingBackend : public MidiBackend {
public:
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    // When false, every OpenOutput fails even for a listed device.
    bool outputOpens = true;
    // What SendSysEx answers, so a test can make a send fail after the message was recorded.
    bool sendSucceeds = true;

    // Only OpenOutput and CloseOutput write here, so a test can compare the exact order the port
    // asked for.
    std::vector<std::string> calls;  // "open 3", "close", in order
    std::vector<Bytes> sysex;
    std::vector<std::uint32_t> shorts;
    // How many SendSysEx calls are in progress at once; overlapped is set when a second call
    // enters before the first has left.
    std::atomic<int> sending{0};
    std::atomic<bool> overlapped{false};

    std::vector<std::string> InputNames() override { return inputs; }
    std::vector<std::string> OutputNames() override { return outputs; }
    // The input side always refuses; these tests use only input names, through listing and lookup.
    bool OpenInput(unsigned, InputHandler) override { return false; }
    void CloseInput() override {}
    bool OpenOutput(unsigned index) override {
        calls.push_back("open " + std::to_string(index));
        // An index past the list fails like an unlisted device, so a stale index cannot open
        // anything.
        open_ = outputOpens && index < outputs.size();
        return open_;
    }
    void CloseOutput() override {
        calls.push_back("close");
        open_ = false;
    }
    bool IsOutputOpen() const override { return open_; }
    bool SendSysEx(std::span<const std::uint8_t> message) override {
        // fetch_add returns the count before this call, so anything but zero means another thread
        // is inside.
        if (sending.fetch_add(1) != 0) overlapped = true;
        // Widens the window for a second thread to enter, so a port that does not serialise long
        // sends is likely to be caught.
        std::this_thread::yield();
        {
            // Keeps the vector whole even if calls do overlap, so the size check afterwards still
            // means something.
            std::lock_guard lock(mutex_);
            sysex.emplace_back(message.begin(), message.end());
        }
        sending.fetch_sub(1);
        return sendSucceeds;
    }
    bool SendShort(std::uint32_t packed) override {
        // Unlocked: in these tests short sends come from one thread only.
        shorts.push_back(packed);
        return true;
    }

private:
    bool open_ = false;
    std::mutex mutex_;
};

// Devices("In", 3) gives "In 0", "In 1", "In 2".
std::vector<std::string> Devices(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(stem + " " + std::to_string(i));
    return names;
}

// A complete SysEx message from 0xF0 to 0xF7; the tests only need its bytes passed through
// unchanged.
const Bytes kProbe = {0xF0, 0x7E, 0x01, 0x06, 0x01, 0xF7};

struct TableCase {
    int devices;
    // How many of the offered devices the port is expected to list.
    unsigned listed;
};

class MidiPortTables : public testing::TestWithParam<TableCase> {};

TEST_P(MidiPortTables, ListUpToSixteenDevicesPerDirectionAndLeaveTheRestEmpty) {
    RecordingBackend backend;
    backend.inputs = Devices("In", GetParam().devices);
    backend.outputs = Devices("Out", GetParam().devices);
    MidiPort port(backend);
    port.EnumerateDevices();

    EXPECT_EQ(port.GetInputCount(), GetParam().listed);
    EXPECT_EQ(port.GetOutputCount(), GetParam().listed);
    // Slots past the listed count must hold an empty name and index 0, not leftovers.
    for (unsigned i = 0; i < MidiPort::kMaxDevices; ++i) {
        const bool listed = i < GetParam().listed;
        EXPECT_EQ(port.InputName(i), listed ? backend.inputs[i] : "") << i;
        EXPECT_EQ(port.OutputName(i), listed ? backend.outputs[i] : "") << i;
        EXPECT_EQ(port.InputTable()[i].index, listed ? i : 0u) << i;
        EXPECT_EQ(port.OutputTable()[i].index, listed ? i : 0u) << i;
    }
    // Reading past the table gives an empty name rather than failing.
    EXPECT_EQ(port.InputName(16), "");
    EXPECT_EQ(port.OutputName(100), "");
}

// Twenty devices listing as sixteen sets the cap; zero and exactly sixteen cover the edges.
INSTANTIATE_TEST_SUITE_P(DeviceCounts, MidiPortTables,
                         testing::Values(TableCase{0, 0}, TableCase{3, 3}, TableCase{16, 16},
                                         TableCase{20, 16}));

TEST(MidiPort, EnumeratingAgainClearsEntriesOfDevicesThatWentAway) {
    RecordingBackend backend;
    backend.inputs = Devices("In", 5);
    MidiPort port(backend);
    port.EnumerateDevices();
    // Slots 2 to 4 were filled by the first listing and must be emptied by the second.
    backend.inputs.resize(2);
    port.EnumerateDevices();
    EXPECT_EQ(port.GetInputCount(), 2u);
    EXPECT_EQ(port.InputName(2), "");
    EXPECT_EQ(port.InputTable()[4].index, 0u);
}

TEST(MidiPort, WithNoDevicesTheOutputDoesNotOpen) {
    RecordingBackend backend;
    MidiPort port(backend);
    port.EnumerateDevices();
    EXPECT_FALSE(port.OpenOutput(0));
    EXPECT_FALSE(port.IsOutputOpen());
}

TEST(MidiPort, OpenOutputClosesTheCurrentOutputFirst) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 3);
    MidiPort port(backend);
    port.EnumerateDevices();
    ASSERT_TRUE(port.OpenOutput(1));
    ASSERT_TRUE(port.OpenOutput(2));
    // The port closes its open output before it opens the next one.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"open 1", "close", "open 2"}));
    EXPECT_TRUE(port.IsOutputOpen());
}

// An index of -1 closes what was open and then fails without ever asking the backend to open.
TEST(MidiPort, TheMapperDoesNotExistHereSoMinusOneLeavesTheOutputClosed) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 2);
    MidiPort port(backend);
    port.EnumerateDevices();
    ASSERT_TRUE(port.OpenOutput(0));
    EXPECT_FALSE(port.OpenOutput(-1));
    EXPECT_FALSE(port.IsOutputOpen());
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"open 0", "close"}));
}

TEST(MidiPort, AFailedOpenLeavesTheOutputClosed) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 2);
    backend.outputOpens = false;
    MidiPort port(backend);
    port.EnumerateDevices();
    EXPECT_FALSE(port.OpenOutput(0));
    EXPECT_FALSE(port.IsOutputOpen());
    EXPECT_FALSE(port.SendLong(kProbe));
    EXPECT_TRUE(backend.sysex.empty());
}

TEST(MidiPort, TheOutputNeedsReopeningOnceItsDevicesChanged) {
    struct Case {
        const char* what;
        std::vector<std::string> now;  // the outputs listed after it was opened as Module, Synth
        bool reopen;
    };
    const Case cases[] = {
        {"nothing changed", {"Module", "Synth"}, false},
        {"the module unplugged", {"Synth"}, true},
        {"plugged back under another number", {"Module 2", "Synth"}, true},
        {"another device came", {"Module", "Synth", "Keys"}, true},
        {"the devices changed places", {"Synth", "Module"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingBackend backend;
        backend.outputs = {"Module", "Synth"};
        MidiPort port(backend);
        // Before any open the output needs opening.
        EXPECT_TRUE(port.OutputNeedsReopen());  // nothing open yet
        ASSERT_TRUE(port.OpenOutput(0));
        EXPECT_FALSE(port.OutputNeedsReopen());
        backend.outputs = c.now;
        // Any difference from the list at opening, even the same names in another order, counts as
        // changed.
        EXPECT_EQ(port.OutputNeedsReopen(), c.reopen);
        // Opened again among the devices of now, it plays on as it is.
        ASSERT_TRUE(port.OpenOutput(0));
        EXPECT_FALSE(port.OutputNeedsReopen());
    }
    // A port the MIDI system no longer has open (its server went away) needs opening too.
    RecordingBackend backend;
    backend.outputs = {"Module"};
    MidiPort port(backend);
    ASSERT_TRUE(port.OpenOutput(0));
    // Closed behind the port's back, with only the backend's own state changed, so the port must
    // see this through the backend.
    backend.CloseOutput();
    EXPECT_TRUE(port.OutputNeedsReopen());
}

TEST(MidiPort, CloseOutputSucceedsWhetherOrNotAnythingWasOpen) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 1);
    MidiPort port(backend);
    port.EnumerateDevices();
    // Closing when nothing is open succeeds and makes no backend call.
    EXPECT_TRUE(port.CloseOutput());
    EXPECT_TRUE(backend.calls.empty());
    ASSERT_TRUE(port.OpenOutput(0));
    EXPECT_TRUE(port.CloseOutput());
    EXPECT_FALSE(port.IsOutputOpen());
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"open 0", "close"}));
}

// The players' sends go on while the output is being opened on another thread (under JACK
// that takes a good while): nothing the opening holds is needed by a short send.
TEST(MidiPort, ShortSendsGoOnWhileTheOutputIsBeingOpened) {
    // Holds the backend's open until the main thread has sent; if the port kept something that a
    // short send also needs, the send would block, the wait would end after twenty seconds and
    // sentWhileOpening would stay false.
    class SlowOpening : public RecordingBackend {
    public:
        bool OpenOutput(unsigned index) override {
            std::unique_lock lock(mutex);
            opening = true;
            changed.notify_all();
            // Held open until the test has sent, or a generous limit.
            sentWhileOpening =
                changed.wait_for(lock, std::chrono::seconds(20), [this] { return sent; });
            // The real open happens only after the wait, so the whole send falls inside the
            // opening.
            return RecordingBackend::OpenOutput(index);
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool opening = false;
        bool sent = false;
        bool sentWhileOpening = false;
    };
    SlowOpening backend;
    backend.outputs = Devices("Out", 1);
    MidiPort port(backend);
    std::thread opener([&port] { port.OpenOutput(0); });
    {
        std::unique_lock lock(backend.mutex);
        // Waits until the open has begun, so the send below cannot come before it.
        ASSERT_TRUE(backend.changed.wait_for(lock, std::chrono::seconds(20),
                                             [&] { return backend.opening; }));
    }
    port.SendShortMessage(0x649099);
    {
        // Set under the mutex so the opener's wait predicate sees it.
        std::lock_guard lock(backend.mutex);
        backend.sent = true;
    }
    // Wakes the opener, which then finishes the open so the thread can be joined.
    backend.changed.notify_all();
    opener.join();
    EXPECT_TRUE(backend.sentWhileOpening);
    EXPECT_EQ(backend.shorts, (std::vector<std::uint32_t>{0x649099}));
}

TEST(MidiPort, SendLongNeverReachesTheBackendWhileTheOutputIsClosed) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 1);
    MidiPort port(backend);
    port.EnumerateDevices();
    EXPECT_FALSE(port.SendLong(kProbe));
    ASSERT_TRUE(port.OpenOutput(0));
    port.CloseOutput();
    EXPECT_FALSE(port.SendLong(kProbe));
    // Neither before the first open nor after a close does a message reach the backend.
    EXPECT_TRUE(backend.sysex.empty());
}

TEST(MidiPort, SendLongRefusesAnEmptyMessage) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 1);
    MidiPort port(backend);
    port.EnumerateDevices();
    ASSERT_TRUE(port.OpenOutput(0));
    // An empty message is refused before the backend is asked.
    EXPECT_FALSE(port.SendLong({}));
    EXPECT_TRUE(backend.sysex.empty());
}

TEST(MidiPort, SendLongHandsTheMessageOverAndReportsTheBackendsAnswer) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 1);
    MidiPort port(backend);
    port.EnumerateDevices();
    ASSERT_TRUE(port.OpenOutput(0));
    EXPECT_TRUE(port.SendLong(kProbe));
    backend.sendSucceeds = false;
    // The port passes on the backend's failure, yet both messages reached the backend.
    EXPECT_FALSE(port.SendLong(kProbe));
    EXPECT_EQ(backend.sysex, (std::vector<Bytes>{kProbe, kProbe}));
}

TEST(MidiPort, SendShortMessageIsPassedStraightToTheBackend) {
    RecordingBackend backend;
    MidiPort port(backend);
    // Not even the open flag is consulted: that is the backend's business.
    EXPECT_TRUE(port.SendShortMessage(0x7F2499));
    EXPECT_EQ(backend.shorts, (std::vector<std::uint32_t>{0x7F2499}));
}

TEST(MidiPort, LongSendsFromTwoThreadsGoOutOneAfterAnother) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 1);
    MidiPort port(backend);
    port.EnumerateDevices();
    ASSERT_TRUE(port.OpenOutput(0));
    // 2000 sends per thread, 4000 in all, to make overlap likely if the port does not serialise.
    constexpr int kEach = 2000;
    auto sender = [&] {
        for (int i = 0; i < kEach; ++i) port.SendLong(kProbe);
    };
    std::thread other(sender);
    sender();
    other.join();
    // No overlap and every message recorded means the port lets one long send through at a time.
    EXPECT_FALSE(backend.overlapped);
    EXPECT_EQ(backend.sysex.size(), 2u * kEach);
}

TEST(MidiPort, FindByNameComparesWholeNamesExactly) {
    RecordingBackend backend;
    backend.inputs = {"USB MIDI", "VELDO PRO", "VELDO PRO 2"};
    backend.outputs = backend.inputs;
    MidiPort port(backend);
    struct Case {
        std::string name;
        int index;
    };
    // Case, a trailing space, a prefix and the empty name all fail to match.
    for (const Case& c : {Case{"VELDO PRO", 1}, Case{"VELDO PRO 2", 2}, Case{"veldo pro", -1},
                          Case{"VELDO PRO ", -1}, Case{"VELDO", -1}, Case{"", -1}}) {
        EXPECT_EQ(port.FindInputByName(c.name), c.index) << c.name;
        EXPECT_EQ(port.FindOutputByName(c.name), c.index) << c.name;
    }
}

TEST(MidiPort, FindByNameSearchesDevicesBeyondTheTable) {
    RecordingBackend backend;
    backend.inputs = Devices("In", 20);
    MidiPort port(backend);
    // "In 18" is found at 18 while the table holds only 16, so the search goes over the backend's
    // full list.
    EXPECT_EQ(port.FindInputByName("In 18"), 18);
    EXPECT_EQ(port.GetInputCount(), 16u);
}

// Looking up an output name closes the open output and lists again, so a newly plugged device
// shows up in the table.
TEST(MidiPort, FindOutputByNameClosesTheOutputAndListsAgain) {
    RecordingBackend backend;
    backend.outputs = Devices("Out", 2);
    MidiPort port(backend);
    port.EnumerateDevices();
    ASSERT_TRUE(port.OpenOutput(0));
    backend.outputs.push_back("New");
    EXPECT_EQ(port.FindOutputByName("New"), 2);
    EXPECT_FALSE(port.IsOutputOpen());
    EXPECT_EQ(port.GetOutputCount(), 3u);
    EXPECT_EQ(port.OutputName(2), "New");
}

struct ResolveCase {
    const char* what;
    // Device names when the port listed them; now is what the backend reports when the index is
    // repaired.
    std::vector<std::string> atEnumeration;
    std::vector<std::string> now;
    int index;
    int expected;
};

class MidiPortResolve : public testing::TestWithParam<ResolveCase> {};

// With the count unchanged the index stands; with it changed, the name stored at listing is looked
// up in the current list, giving -1 when it is gone.
TEST_P(MidiPortResolve, RepairsAStoredIndexByNameOnlyWhenTheDeviceCountChanged) {
    const ResolveCase& c = GetParam();
    RecordingBackend backend;
    backend.inputs = c.atEnumeration;
    backend.outputs = c.atEnumeration;
    MidiPort port(backend);
    port.EnumerateDevices();
    backend.inputs = c.now;
    backend.outputs = c.now;
    EXPECT_EQ(port.ResolveInputIndex(c.index), c.expected) << c.what;
    EXPECT_EQ(port.ResolveOutputIndex(c.index), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiPortResolve,
    testing::Values(ResolveCase{"unplugged", {"A", "B", "C"}, {"A", "C"}, 1, -1},
                    ResolveCase{"moved down", {"A", "B", "C"}, {"A", "C"}, 2, 1},
                    ResolveCase{"moved up", {"A", "B"}, {"New", "A", "B"}, 1, 2},
                    // Same count: the index is trusted even though another device took the place.
                    ResolveCase{"same count", {"A", "B"}, {"A", "X"}, 1, 1},
                    // Beyond the listing: nothing stored to look up.
                    ResolveCase{"beyond the count", {"A", "B"}, {"A"}, 2, 2},
                    ResolveCase{"mapper", {"A", "B"}, {"A"}, -1, -1},
                    ResolveCase{"all gone", {"A"}, {}, 0, -1}));

TEST(MidiPort, AnUnpluggedOutputResolvesToTheMapperWhichDoesNotOpen) {
    RecordingBackend backend;
    backend.outputs = {"USB MIDI", "VELDO PRO"};
    MidiPort port(backend);
    port.EnumerateDevices();
    backend.outputs = {"USB MIDI"};
    const int index = port.ResolveOutputIndex(1);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(port.OpenOutput(index));
    EXPECT_EQ(std::count_if(backend.calls.begin(), backend.calls.end(),
                            [](const std::string& call) { return call.starts_with("open"); }),
              0);
}

TEST(MidiPort, RepairingTheInputLeavesTheOutputCountForItsOwnRepair) {
    // At start-up both stored indexes are repaired one after the other: listing the inputs
    // again must not make the stale output index look current.
    RecordingBackend backend;
    backend.inputs = {"A", "B", "VELDO PRO"};
    backend.outputs = {"A", "B", "VELDO PRO"};
    MidiPort port(backend);
    port.EnumerateDevices();
    backend.inputs = {"B", "VELDO PRO"};
    backend.outputs = {"B", "VELDO PRO"};
    // Index 2 was "VELDO PRO", now at 1; the output resolves the same way, so repairing the input
    // did not reset the count the output compares against.
    EXPECT_EQ(port.ResolveInputIndex(2), 1);
    EXPECT_EQ(port.ResolveOutputIndex(2), 1);
}

}  // namespace
}  // namespace veldo
