// One contract for every MIDI backend the program or its tests run on: the in-process cable
// (seen from the program and from its peer), the doubles the engine and widget tests use, and
// RtMidi over a JACK server of the test's own. A closed output refuses sends, no handler runs
// once CloseInput has returned, a handler may close its own input, what was closed opens again,
// and the far end's devices are listed in their own direction.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "../engine/EngineTestSupport.h"
#include "FakeMidiBackend.h"
#include "JackTestServer.h"
#include "common/Bytes.h"
#include "midi/LoopbackMidi.h"
#include "midi/MidiBackend.h"
#include "midi/RtMidiBackend.h"

namespace veldo {
namespace {

using namespace std::chrono_literals;

// Only a guard against a hanging test; nothing is measured against it.
constexpr auto kGuard = std::chrono::milliseconds(20000);
// How long one copy of a message is given to arrive before it is sent again (JACK drops the
// events of a period in which a client overran).
constexpr auto kResend = std::chrono::milliseconds(1500);
constexpr int kSendAttempts = 12;

// A SysEx message of its own for each use.
Bytes Marker(std::uint8_t tag) { return {0xF0, 0x7D, static_cast<std::uint8_t>(tag & 0x7F), 0xF7}; }

constexpr std::uint32_t kNoteOn = 0x00643C99;

// Collects bytes as they arrive, on whatever thread, and waits for a message among them.
class Inbox {
public:
    void Add(std::span<const std::uint8_t> bytes) {
        {
            std::lock_guard lock(mutex_);
            bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        }
        changed_.notify_all();
    }
    MidiBackend::InputHandler Handler() {
        return [this](std::span<const std::uint8_t> bytes) { Add(bytes); };
    }
    bool WaitFor(const Bytes& message, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [&] { return ContainsLocked(message); });
    }
    bool Contains(const Bytes& message) {
        std::lock_guard lock(mutex_);
        return ContainsLocked(message);
    }

private:
    bool ContainsLocked(const Bytes& message) const {
        return std::search(bytes_.begin(), bytes_.end(), message.begin(), message.end()) !=
               bytes_.end();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Bytes bytes_;
};

int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// A backend under test with the far end of its cable.
class BackendRig {
public:
    virtual ~BackendRig() = default;

    // Null for the cable's peer side, which has an input handler but no devices and no output
    // that opens and closes.
    virtual MidiBackend* Backend() = 0;
    // The far end's devices as the backend lists them: the one its input listens to and the
    // one its output reaches.
    virtual std::string InputDevice() const = 0;
    virtual std::string OutputDevice() const = 0;
    // The far end sends one message to the backend's input, dropped while that is closed.
    virtual void SendToBackend(const Bytes& message) = 0;

    virtual bool OpenInput(MidiBackend::InputHandler handler) {
        const int index = IndexOf(Backend()->InputNames(), InputDevice());
        return index >= 0 && Backend()->OpenInput(static_cast<unsigned>(index), std::move(handler));
    }
    virtual void CloseInput() { Backend()->CloseInput(); }
    bool OpenOutput() {
        const int index = IndexOf(Backend()->OutputNames(), OutputDevice());
        return index >= 0 && Backend()->OpenOutput(static_cast<unsigned>(index));
    }
    // Whether the far end got `message` from the backend's output, waiting up to `wait`.
    virtual bool Received(const Bytes& message, std::chrono::milliseconds wait = 0ms) {
        return farEnd.WaitFor(message, wait);
    }

protected:
    Inbox farEnd;  // what reaches the far end; outlives the cables of the rigs built on it
};

// The cable from the program's side, the peer being the far end.
class LoopbackProgramRig : public BackendRig {
public:
    LoopbackProgramRig() {
        loop_.SetPeerHandler(farEnd.Handler());
        loop_.SetPeerShortHandler(
            [this](std::uint32_t packed) { farEnd.Add(UnpackShortMessage(packed)); });
    }
    MidiBackend* Backend() override { return &loop_.ProgramSide(); }
    std::string InputDevice() const override { return "Contract Cable"; }
    std::string OutputDevice() const override { return "Contract Cable"; }
    void SendToBackend(const Bytes& message) override { loop_.SendToProgram(message); }

private:
    LoopbackMidi loop_{"Contract Cable"};
};

// The cable from the peer's side (the simulated module's): its handler is its input, and the
// program's output is the far end.
class LoopbackPeerRig : public BackendRig {
public:
    LoopbackPeerRig() { loop_.ProgramSide().OpenOutput(0); }
    MidiBackend* Backend() override { return nullptr; }
    std::string InputDevice() const override { return {}; }
    std::string OutputDevice() const override { return {}; }
    void SendToBackend(const Bytes& message) override { loop_.ProgramSide().SendSysEx(message); }
    bool OpenInput(MidiBackend::InputHandler handler) override {
        loop_.SetPeerHandler(std::move(handler));
        return true;
    }
    void CloseInput() override { loop_.SetPeerHandler(nullptr); }

private:
    LoopbackMidi loop_{"Contract Cable"};
};

// The engine tests' double: the test delivers on its own thread, the responder hears the sends.
class RecordingBackendRig : public BackendRig {
public:
    RecordingBackendRig() {
        backend_.SetResponder([this](const Bytes& sent) { farEnd.Add(sent); });
    }
    MidiBackend* Backend() override { return &backend_; }
    std::string InputDevice() const override { return "Recorder"; }
    std::string OutputDevice() const override { return "Recorder"; }
    void SendToBackend(const Bytes& message) override { backend_.Deliver(message); }

private:
    test::RecordingBackend backend_;
};

// The widget tests' double, with its devices named per direction.
class FakeBackendRig : public BackendRig {
public:
    FakeBackendRig() {
        backend_.inputs = {"Fake In"};
        backend_.outputs = {"Fake Out"};
    }
    MidiBackend* Backend() override { return &backend_; }
    std::string InputDevice() const override { return "Fake In"; }
    std::string OutputDevice() const override { return "Fake Out"; }
    void SendToBackend(const Bytes& message) override { backend_.Deliver(message); }
    // It records its sends as they are made: nothing is on its way.
    bool Received(const Bytes& message, std::chrono::milliseconds) override {
        const auto sysEx = backend_.SysEx();
        if (std::find(sysEx.begin(), sysEx.end(), message) != sysEx.end()) return true;
        const auto shorts = backend_.Shorts();
        return std::any_of(shorts.begin(), shorts.end(), [&](std::uint32_t packed) {
            return UnpackShortMessage(packed) == message;
        });
    }

private:
    test::FakeMidiBackend backend_;
};

// RtMidi on a JACK server of the test's own, the far end a second backend with virtual ports.
class RtMidiJackRig : public BackendRig {
public:
    // Null when no server with the far end's ports could be started.
    static std::unique_ptr<BackendRig> Make() {
        // One server for the whole program, stopped when it ends.
        static const std::unique_ptr<test::JackServer> server = test::JackServer::Start();
        if (!server) return nullptr;
        std::unique_ptr<RtMidiJackRig> rig(new RtMidiJackRig(server->name()));
        if (!rig->source_ || !rig->sink_ || !rig->backend_ ||
            !rig->source_->OpenVirtualOutput("out") ||
            !rig->sink_->OpenVirtualInput("in", rig->farEnd.Handler()))
            return nullptr;
        return rig;
    }
    MidiBackend* Backend() override { return backend_.get(); }
    std::string InputDevice() const override { return "veldo-contract-source:out"; }
    std::string OutputDevice() const override { return "veldo-contract-sink:in"; }
    void SendToBackend(const Bytes& message) override { source_->SendSysEx(message); }

private:
    // Each port of a backend is a JACK client of its own, and JACK numbers a second client of
    // the same name: the far end's two ports belong to two backends, so their names are known.
    explicit RtMidiJackRig(const std::string& serverName)
        : env_("JACK_DEFAULT_SERVER", serverName),
          source_(RtMidiBackend::Create("jack", "veldo-contract-source")),
          sink_(RtMidiBackend::Create("jack", "veldo-contract-sink")),
          backend_(RtMidiBackend::Create("jack", "veldo-contract")) {}

    test::ScopedEnv env_;
    std::unique_ptr<RtMidiBackend> source_;
    std::unique_ptr<RtMidiBackend> sink_;
    std::unique_ptr<RtMidiBackend> backend_;  // last: closed first
};

struct RigCase {
    const char* name;
    std::function<std::unique_ptr<BackendRig>()> make;
    bool needsJack = false;
};

void PrintTo(const RigCase& c, std::ostream* out) { *out << c.name; }

// Sends `message` from the far end until `heard` finds it; false when it never comes.
bool SendUntilHeard(BackendRig& rig, const Bytes& message, Inbox& heard) {
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        rig.SendToBackend(message);
        if (heard.WaitFor(message, kResend)) return true;
    }
    return false;
}

// Sends from the backend until the far end has it.
bool SendOutUntilReceived(BackendRig& rig, const Bytes& message) {
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        if (!rig.Backend()->SendSysEx(message)) return false;
        if (rig.Received(message, kResend)) return true;
    }
    return false;
}

class MidiBackendContract : public testing::TestWithParam<RigCase> {
protected:
    void SetUp() override {
        if (GetParam().needsJack && (!test::OnPath("jackd") || !test::OnPath("jack_wait")))
            GTEST_SKIP() << "jackd is not installed";
        rig_ = GetParam().make();
        ASSERT_NE(rig_, nullptr) << "no JACK server with the far end's ports could be started";
    }
    static constexpr const char* kNoDevices = "the cable's peer has no devices and no output";

    std::unique_ptr<BackendRig> rig_;
};

TEST_P(MidiBackendContract, ListsTheFarEndsDevicesEachInItsOwnDirection) {
    if (!rig_->Backend()) GTEST_SKIP() << kNoDevices;
    const auto inputs = rig_->Backend()->InputNames();
    const auto outputs = rig_->Backend()->OutputNames();
    EXPECT_GE(IndexOf(inputs, rig_->InputDevice()), 0);
    EXPECT_GE(IndexOf(outputs, rig_->OutputDevice()), 0);
    if (rig_->InputDevice() != rig_->OutputDevice()) {
        EXPECT_LT(IndexOf(inputs, rig_->OutputDevice()), 0);
        EXPECT_LT(IndexOf(outputs, rig_->InputDevice()), 0);
    }
}

TEST_P(MidiBackendContract, AClosedOutputRefusesSendsAndOpensAgain) {
    if (!rig_->Backend()) GTEST_SKIP() << kNoDevices;
    MidiBackend& backend = *rig_->Backend();
    const Bytes beforeOpen = Marker(1), open = Marker(2), closed = Marker(3), reopened = Marker(4);
    const Bytes noteOn = UnpackShortMessage(kNoteOn);

    EXPECT_FALSE(backend.IsOutputOpen());
    EXPECT_FALSE(backend.SendSysEx(beforeOpen));
    EXPECT_FALSE(backend.SendShort(kNoteOn));

    ASSERT_TRUE(rig_->OpenOutput());
    EXPECT_TRUE(backend.IsOutputOpen());
    ASSERT_TRUE(SendOutUntilReceived(*rig_, open));

    backend.CloseOutput();
    EXPECT_FALSE(backend.IsOutputOpen());
    EXPECT_FALSE(backend.SendSysEx(closed));
    EXPECT_FALSE(backend.SendShort(kNoteOn));

    ASSERT_TRUE(rig_->OpenOutput());
    EXPECT_TRUE(backend.IsOutputOpen());
    ASSERT_TRUE(SendOutUntilReceived(*rig_, reopened));
    // What went out after the reopening came; what was sent while closed never did.
    EXPECT_FALSE(rig_->Received(beforeOpen));
    EXPECT_FALSE(rig_->Received(closed));
    EXPECT_FALSE(rig_->Received(noteOn));
}

TEST_P(MidiBackendContract, OnceCloseInputReturnsTheHandlerIsNotRunningNorCalledAgain) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool closing = false;
    std::atomic<bool> running{false};
    std::atomic<bool> closeReturned{false};
    std::atomic<int> lateCalls{0};
    Inbox first;
    // The first delivery is held until the close has begun, so that the close meets a
    // handler at work and more messages behind it.
    ASSERT_TRUE(rig_->OpenInput([&](std::span<const std::uint8_t> bytes) {
        running = true;
        if (closeReturned) ++lateCalls;
        first.Add(bytes);
        std::unique_lock lock(mutex);
        if (!entered) {
            entered = true;
            changed.notify_all();
            changed.wait_for(lock, kGuard, [&] { return closing; });
        }
        running = false;
    }));

    // Sends until the handler holds a delivery, then a few more to queue up behind it.
    std::jthread sender([&](std::stop_token stop) {
        std::uint8_t tag = 10;
        for (int attempt = 0; attempt < kSendAttempts && !stop.stop_requested(); ++attempt) {
            rig_->SendToBackend(Marker(tag++));
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, kResend, [&] { return entered; })) break;
        }
        for (int more = 0; more < 20 && !stop.stop_requested(); ++more)
            rig_->SendToBackend(Marker(tag++));
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kGuard, [&] { return entered; }))
            << "no message reached the handler";
        closing = true;
        changed.notify_all();
    }
    rig_->CloseInput();
    closeReturned = true;
    EXPECT_FALSE(running);
    sender.join();

    // Opened again, the input delivers to the new handler only; what the old one could still
    // have been given came before this.
    Inbox second;
    ASSERT_TRUE(rig_->OpenInput(second.Handler()));
    EXPECT_TRUE(SendUntilHeard(*rig_, Marker(100), second));
    EXPECT_FALSE(first.Contains(Marker(100)));
    EXPECT_EQ(lateCalls, 0);
    rig_->CloseInput();
}

TEST_P(MidiBackendContract, AHandlerMayCloseItsOwnInput) {
    std::mutex mutex;
    std::condition_variable changed;
    bool closedInside = false;
    std::atomic<int> calls{0};
    ASSERT_TRUE(rig_->OpenInput([&](std::span<const std::uint8_t>) {
        ++calls;
        rig_->CloseInput();
        std::lock_guard lock(mutex);
        closedInside = true;
        changed.notify_all();
    }));

    std::jthread sender([&] {
        for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
            rig_->SendToBackend(Marker(20));
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, kResend, [&] { return closedInside; })) return;
        }
    });
    bool returned = false;
    {
        std::unique_lock lock(mutex);
        returned = changed.wait_for(lock, kGuard, [&] { return closedInside; });
    }
    if (!returned && calls > 0) {
        // The handler is stuck in CloseInput: nothing can end this program cleanly.
        std::fprintf(stderr, "%s: CloseInput from inside the handler never returned\n",
                     GetParam().name);
        std::abort();
    }
    sender.join();
    ASSERT_TRUE(returned) << "no message reached the handler";

    // Closed, it is silent; opened again, it delivers to the new handler.
    Inbox next;
    ASSERT_TRUE(rig_->OpenInput(next.Handler()));
    EXPECT_TRUE(SendUntilHeard(*rig_, Marker(21), next));
    EXPECT_EQ(calls, 1);
    rig_->CloseInput();
}

INSTANTIATE_TEST_SUITE_P(
    Backends, MidiBackendContract,
    testing::Values(
        RigCase{"LoopbackProgramSide", [] { return std::make_unique<LoopbackProgramRig>(); }},
        RigCase{"LoopbackPeerSide", [] { return std::make_unique<LoopbackPeerRig>(); }},
        RigCase{"EngineRecordingBackend", [] { return std::make_unique<RecordingBackendRig>(); }},
        RigCase{"WidgetFakeBackend", [] { return std::make_unique<FakeBackendRig>(); }},
        RigCase{"RtMidiOverJack", [] { return RtMidiJackRig::Make(); }, true}),
    [](const testing::TestParamInfo<RigCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace veldo
