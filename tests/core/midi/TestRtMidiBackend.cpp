/*
 * Tests the RtMidi backend in four groups. It checks how a packed short message becomes bytes, how
 * a MIDI system is chosen by name, and that a backend whose MIDI system is absent stays silent and
 * fails. It also runs round trips between two backends in one process over a JACK server. Inbox
 * gathers what a handler receives under a mutex and wakes waiters, SendUntilHeard resends until
 * the inbox's bytes end with the message, and SplitMessages cuts the gathered bytes back into
 * messages so each copy can be checked as whole. The JACK fixture starts one server for the suite
 * and points JACK_DEFAULT_SERVER at it before each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "JackTestServer.h"
#include "common/Bytes.h"
#include "midi/RtMidiBackend.h"

namespace veldo {
namespace {

using test::JackServer;
using test::OnPath;
using test::ScopedEnv;

// Only a guard against a hanging test; nothing is measured against it.
constexpr auto kGuard = std::chrono::milliseconds(30000);

// access returns 0 only when the device node allows both reading and writing; this predicts which
// system "auto" picks and decides whether the no-ALSA test can run.
bool AlsaSequencerPresent() { return ::access("/dev/snd/seq", R_OK | W_OK) == 0; }

// Collects what an input handler receives on the MIDI system's thread.
class Inbox {
public:
    MidiBackend::InputHandler Handler() {
        // The lambda captures this, so the Inbox must outlive every backend holding the handler;
        // it runs on the MIDI system's thread, not the test's.
        return [this](std::span<const std::uint8_t> chunk) {
            {
                std::lock_guard lock(mutex_);
                bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
            }
            // Notifying after the lock is released spares the woken waiter from blocking straight
            // away on the mutex.
            changed_.notify_all();
        };
    }
    // Waits until the bytes received so far end with `tail` (however RtMidi cut them up).
    bool WaitForTail(const Bytes& tail, std::chrono::milliseconds wait = kGuard) {
        std::unique_lock lock(mutex_);
        // With a predicate, wait_for rechecks after every wake and returns the predicate's last
        // value, so false means the time ran out without a matching tail.
        return changed_.wait_for(lock, wait, [&] {
            // The size check keeps bytes_.end() - tail.size() from reaching before begin when
            // fewer bytes than the tail have arrived.
            return bytes_.size() >= tail.size() &&
                   std::equal(tail.begin(), tail.end(), bytes_.end() - tail.size());
        });
    }
    // Returns a copy taken under the lock, so the caller can walk it while the handler goes on
    // appending.
    Bytes bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Bytes bytes_;
};

// Data bytes i % 128 stay below 0x80, so no byte inside is a status byte; for size 1000, byte 998
// is 998 % 128 = 102. The first and last are then overwritten with 0xF0 and 0xF7.
Bytes LongSysEx(std::size_t size) {
    Bytes m(size);
    for (std::size_t i = 0; i < size; ++i) m[i] = static_cast<std::uint8_t>(i % 128);
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
}

// The messages in a received byte stream, each whole or, at a cut, as much as there is.
std::vector<Bytes> SplitMessages(const Bytes& bytes) {
    std::vector<Bytes> messages;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = i + 1;
        // A SysEx runs up to and including the first 0xF7; the loop tests bytes[end - 1], so end
        // stops one past that 0xF7.
        if (bytes[i] == 0xF0) {
            while (end < bytes.size() && bytes[end - 1] != 0xF7) ++end;
        } else {
            // Any other byte takes its length from unpacking it alone as a status, e.g. 0x99 gives
            // 3 and 0xC9 gives 2; the floor of 1 makes a byte it rejects (a data byte, a stray
            // 0xF7) still advance i.
            end = i + std::max<std::size_t>(1, UnpackShortMessage(bytes[i]).size());
        }
        // Clamping keeps a message cut off by the end of the stream as the partial copy the caller
        // compares.
        end = std::min(end, bytes.size());
        messages.emplace_back(bytes.begin() + i, bytes.begin() + end);
        i = end;
    }
    return messages;
}

// JACK drops the MIDI events of a period in which a client overran (a loaded machine, a
// sanitizer build), so a message is sent again until one copy has come through.
template <class Send>
bool SendUntilHeard(Send send, Inbox& inbox, const Bytes& message) {
    // At most 20 tries of 1.5 s each, 30 s in all, the same as kGuard.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A send that fails outright is not retried; the caller sees false at once.
        if (!send()) return false;
        // Only the stream's end is compared, so an earlier copy of another message cannot satisfy
        // a later wait.
        if (inbox.WaitForTail(message, std::chrono::milliseconds(1500))) return true;
    }
    return false;
}

int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    // -1 when the name is absent, which ASSERT_GE(index, 0) turns into a failure.
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// A prefix match covers every port of a client, since the listed names start with the client name.
bool AnyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.starts_with(prefix); });
}

struct UnpackCase {
    std::uint32_t packed;
    Bytes bytes;
};

class UnpackShort : public testing::TestWithParam<UnpackCase> {};

// The status sits in the lowest byte and the data bytes above it; for 0x7F7F0AC9 only C9 0A come
// out, because a program change takes one data byte.
TEST_P(UnpackShort, TakesAsManyBytesAsTheStatusCallsFor) {
    EXPECT_EQ(UnpackShortMessage(GetParam().packed), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, UnpackShort,
    testing::Values(UnpackCase{0x00643C99, {0x99, 0x3C, 0x64}},  // note on, channel 10
                    UnpackCase{0x00003C89, {0x89, 0x3C, 0x00}},  // note off
                    UnpackCase{0x00075BB0, {0xB0, 0x5B, 0x07}},  // control change
                    UnpackCase{0x7F7F0AC9, {0xC9, 0x0A}},        // program change: 2 bytes
                    UnpackCase{0x00FF40D0, {0xD0, 0x40}},        // channel pressure: 2 bytes
                    UnpackCase{0x004000E0, {0xE0, 0x00, 0x40}},  // pitch bend
                    UnpackCase{0x000005F3, {0xF3, 0x05}},        // song select
                    UnpackCase{0x000102F2, {0xF2, 0x02, 0x01}},  // song position
                    UnpackCase{0x000000FC, {0xFC}},              // stop
                    UnpackCase{0x00000040, {}},                  // no status byte
                    UnpackCase{0x000000F0, {}},                  // SysEx is no short message
                    UnpackCase{0x000000F7, {}}));

// Create returns null for any name it does not know, the empty name included.
TEST(RtMidiBackend, AnUnknownSystemNameMakesNoBackend) {
    EXPECT_EQ(RtMidiBackend::Create("coremidi", "veldo-test"), nullptr);
    EXPECT_EQ(RtMidiBackend::Create("", "veldo-test"), nullptr);
}

TEST(RtMidiBackend, AutoPicksTheAlsaSequencerWhenPresentElseJack) {
    auto backend = RtMidiBackend::Create("auto", "veldo-test");
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->SystemName(), AlsaSequencerPresent() ? "alsa" : "jack");
}

// Everything a program does with a backend whose MIDI system is away: nothing works, nothing
// throws, nothing crashes and nothing is printed.
void ExpectNothingWorks(RtMidiBackend& backend) {
    // Every call below must stay silent on stderr, which is compared with "" at the end.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(backend.InputNames().empty());
    EXPECT_TRUE(backend.OutputNames().empty());
    // Index 0 fails because nothing is listed.
    EXPECT_FALSE(backend.OpenInput(0, [](std::span<const std::uint8_t>) {}));
    backend.CloseInput();
    EXPECT_FALSE(backend.OpenOutput(0));
    EXPECT_FALSE(backend.IsOutputOpen());
    EXPECT_FALSE(backend.SendSysEx(LongSysEx(10)));
    EXPECT_FALSE(backend.SendShort(0x643C99));
    EXPECT_FALSE(backend.OpenVirtualOutput("out"));
    EXPECT_FALSE(backend.OpenVirtualInput("in", [](std::span<const std::uint8_t>) {}));
    EXPECT_FALSE(backend.IsOutputOpen());
    backend.CloseOutput();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Though nothing was printed, a failing call leaves a non-empty LastError.
    EXPECT_NE(backend.LastError(), "");
}

TEST(RtMidiBackend, WithoutAnAlsaSequencerNothingOpensAndNothingBreaks) {
    // With a sequencer present the backend would really open, so the test has nothing to check.
    if (AlsaSequencerPresent()) GTEST_SKIP() << "this machine has an ALSA sequencer";
    auto backend = RtMidiBackend::Create("alsa", "veldo-test");
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->SystemName(), "alsa");
    ExpectNothingWorks(*backend);
}

TEST(RtMidiBackend, WithoutAJackServerNothingOpensAndNothingBreaks) {
    // Points the backend at a server name no JACK server has; stderr is captured around Create
    // too, since opening the JACK client happens there.
    ScopedEnv server("JACK_DEFAULT_SERVER", "veldo-test-no-such-server");
    testing::internal::CaptureStderr();
    auto backend = RtMidiBackend::Create("jack", "veldo-test");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->SystemName(), "jack");
    ExpectNothingWorks(*backend);
}

class RtMidiBackendJack : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without both tools no server is started and server_ stays null; SetUp then skips each
        // test.
        if (!OnPath("jackd") || !OnPath("jack_wait")) return;
        // release hands ownership to the raw static so one server lasts for the whole suite;
        // TearDownTestSuite deletes it.
        server_ = JackServer::Start().release();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!OnPath("jackd") || !OnPath("jack_wait")) GTEST_SKIP() << "jackd is not installed";
        // With the tools present, a server that did not start is a failure, not a skip.
        ASSERT_NE(server_, nullptr) << "no JACK server could be started";
        // env_ is optional so the ScopedEnv can be built here, once server_ is known, and end with
        // the fixture.
        env_.emplace("JACK_DEFAULT_SERVER", server_->name());
    }

    static JackServer* server_;
    std::optional<ScopedEnv> env_;
};

JackServer* RtMidiBackendJack::server_ = nullptr;

TEST_F(RtMidiBackendJack, AVirtualOutputIsAnInputOfOthersAndCarriesALongSysExWhole) {
    Inbox inbox;  // outlives the backends, whose threads call into it
    auto module = RtMidiBackend::Create("jack", "veldo-sim-test");
    ASSERT_NE(module, nullptr);
    // The virtual port is listed to other clients as "veldo-sim-test:out".
    ASSERT_TRUE(module->OpenVirtualOutput("out")) << module->LastError();
    EXPECT_TRUE(module->IsOutputOpen());

    auto program = RtMidiBackend::Create("jack", "veldo-prog-test");
    const int index = IndexOf(program->InputNames(), "veldo-sim-test:out");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(program->OpenInput(static_cast<unsigned>(index), inbox.Handler()))
        << program->LastError();

    const Bytes message = LongSysEx(1000);
    // A lost period makes the sender retry; the inbox may then hold several copies.
    ASSERT_TRUE(SendUntilHeard([&] { return module->SendSysEx(message); }, inbox, message));
    // Every copy that came at all came whole.
    for (const Bytes& received : SplitMessages(inbox.bytes())) EXPECT_EQ(received, message);
}

TEST_F(RtMidiBackendJack, TheProgramsOutputReachesAVirtualInputWithShortMessagesCutToSize) {
    Inbox inbox;
    auto module = RtMidiBackend::Create("jack", "veldo-sim-test");
    ASSERT_TRUE(module->OpenVirtualInput("in", inbox.Handler())) << module->LastError();

    auto program = RtMidiBackend::Create("jack", "veldo-prog-test");
    const int index = IndexOf(program->OutputNames(), "veldo-sim-test:in");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(program->OpenOutput(static_cast<unsigned>(index))) << program->LastError();
    EXPECT_TRUE(program->IsOutputOpen());

    const Bytes noteOn = {0x99, 0x3C, 0x64};
    const Bytes programChange = {0xC9, 0x0A};
    const Bytes message = LongSysEx(300);
    // 0x643C99 unpacks lowest byte first to 99 3C 64.
    ASSERT_TRUE(SendUntilHeard([&] { return program->SendShort(0x643C99); }, inbox, noteOn));
    // 0x0AC9 unpacks to C9 0A: the program change is cut to two bytes.
    ASSERT_TRUE(SendUntilHeard([&] { return program->SendShort(0x0AC9); }, inbox, programChange));
    ASSERT_TRUE(SendUntilHeard([&] { return program->SendSysEx(message); }, inbox, message));
    const std::vector<Bytes> sent = {noteOn, programChange, message};
    // Retries can repeat messages, so only that each piece is one of the sent messages in full is
    // checked, not order or count.
    for (const Bytes& received : SplitMessages(inbox.bytes()))
        EXPECT_NE(std::find(sent.begin(), sent.end(), received), sent.end());

    program->CloseOutput();
    EXPECT_FALSE(program->IsOutputOpen());
    // Once closed, sending fails rather than reopening.
    EXPECT_FALSE(program->SendSysEx(message));
}

TEST_F(RtMidiBackendJack, TheProgramsOwnPortsAreNotAmongItsDevices) {
    Inbox inbox;
    auto module = RtMidiBackend::Create("jack", "veldo-sim-test");
    ASSERT_TRUE(module->OpenVirtualOutput("out"));
    // A third client sees from outside which ports the program holds.
    auto observer = RtMidiBackend::Create("jack", "veldo-observer-test");
    auto program = RtMidiBackend::Create("jack", "veldo-prog-test");
    const int index = IndexOf(program->InputNames(), "veldo-sim-test:out");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(program->OpenInput(static_cast<unsigned>(index), inbox.Handler()));

    // Others see the program's input port; the program does not offer it as an output.
    EXPECT_TRUE(AnyStartsWith(observer->OutputNames(), "veldo-prog-test"));
    // The program leaves its own ports out of its device lists, so it cannot be connected to
    // itself.
    EXPECT_FALSE(AnyStartsWith(program->OutputNames(), "veldo-prog-test"));
    EXPECT_FALSE(AnyStartsWith(program->InputNames(), "veldo-prog-test"));

    // Closing takes the port away, so nothing can reach the handler any more.
    program->CloseInput();
    // Once the input is closed, the observer no longer lists the program's port.
    EXPECT_FALSE(AnyStartsWith(observer->OutputNames(), "veldo-prog-test"));
}

TEST_F(RtMidiBackendJack, AServerThatGoesAwayWithPortsOpenBreaksNothing) {
    // A second server of the pool, stopped under the backends' feet.
    auto own = JackServer::Start();
    ASSERT_NE(own, nullptr);
    // New clients go to this test's own server rather than the suite's, so stopping it leaves
    // other tests alone.
    ScopedEnv server("JACK_DEFAULT_SERVER", own->name());
    Inbox toModule;
    Inbox toProgram;
    auto module = RtMidiBackend::Create("jack", "veldo-sim-test");
    ASSERT_TRUE(module->OpenVirtualOutput("out"));
    ASSERT_TRUE(module->OpenVirtualInput("in", toModule.Handler()));
    auto program = RtMidiBackend::Create("jack", "veldo-prog-test");
    const auto inputs = program->InputNames();
    const auto outputs = program->OutputNames();
    // On a fresh server the only foreign ports are the module's out and in, so exactly one of each
    // is listed.
    ASSERT_EQ(inputs.size(), 1u);
    ASSERT_EQ(outputs.size(), 1u);
    ASSERT_TRUE(program->OpenInput(0, toProgram.Handler()));
    ASSERT_TRUE(program->OpenOutput(0));

    // The server is stopped while both clients still have ports open.
    own->Stop();
    // Listing against a server that is gone yields nothing rather than stale names.
    EXPECT_TRUE(program->InputNames().empty());
    EXPECT_TRUE(program->OutputNames().empty());
    EXPECT_FALSE(program->OpenOutput(0));
    EXPECT_FALSE(program->IsOutputOpen());
    program->CloseInput();
    module->CloseOutput();
    // Destroying both backends after their server is gone must not crash or hang; the inboxes,
    // declared earlier, are destroyed after them.
    module.reset();
    program.reset();
}

// An index equal to the count is one past the last listed device.
TEST_F(RtMidiBackendJack, OpeningADeviceThatIsNotListedFails) {
    auto program = RtMidiBackend::Create("jack", "veldo-prog-test");
    const auto inputs = program->InputNames();
    const auto outputs = program->OutputNames();
    EXPECT_FALSE(program->OpenInput(static_cast<unsigned>(inputs.size()),
                                    [](std::span<const std::uint8_t>) {}));
    EXPECT_FALSE(program->OpenOutput(static_cast<unsigned>(outputs.size())));
    EXPECT_FALSE(program->IsOutputOpen());
}

}  // namespace
}  // namespace veldo

// libjack's ring buffer, which RtMidi's JACK output uses between the sending thread and the
// process thread, is lock-free with barriers ThreadSanitizer cannot see in the uninstrumented
// library.
extern "C" const char* __tsan_default_suppressions() { return "race:jack_ringbuffer_*\n"; }
