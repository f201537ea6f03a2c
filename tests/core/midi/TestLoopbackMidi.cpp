/*
 * Tests for an in-process loopback cable that joins a program-side `MidiBackend` to a peer side
 * driven directly by the test. Each direction delivers messages in order on a thread other than
 * the sender's. Deliveries can be cut into chunks that `SysExAssembler` must reassemble into the
 * originals. `Inbox` collects deliveries under a mutex and wakes waiters through a condition
 * variable, so the test thread can wait, with `kGuard` as the limit, for traffic produced
 * elsewhere. Further cases cover refused opens, closed outputs and inputs, replaced handlers,
 * sends made from inside handlers, and destroying the cable mid-traffic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Bytes.h"
#include "midi/LoopbackMidi.h"
#include "midi/SysExAssembler.h"

namespace veldo {
namespace {

// Only a guard against a hanging test; nothing is measured against it.
constexpr auto kGuard = std::chrono::seconds(30);

// Collects what a handler receives, on whatever thread it runs.
class Inbox {
public:
    // Copies the chunk because the span is only valid during the call, and records the calling
    // thread. Notification happens after the lock is released so woken waiters do not block on it.
    void Add(std::span<const std::uint8_t> chunk) {
        {
            std::lock_guard lock(mutex_);
            chunks_.emplace_back(chunk.begin(), chunk.end());
            threads_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
    }
    // The returned handler holds a raw pointer to this `Inbox`.
    std::function<void(std::span<const std::uint8_t>)> Handler() {
        return [this](std::span<const std::uint8_t> chunk) { Add(chunk); };
    }
    // Waits until the bytes received so far end with `tail`.
    bool WaitForTail(const Bytes& tail) {
        std::unique_lock lock(mutex_);
        // The chunks are joined again on every wake-up, so a message split into any number of
        // chunks still matches its whole tail. Returns false once `kGuard` runs out.
        return changed_.wait_for(lock, kGuard, [&] {
            const Bytes all = JoinedLocked();
            return all.size() >= tail.size() &&
                   std::equal(tail.begin(), tail.end(), all.end() - tail.size());
        });
    }
    bool WaitForChunks(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Counts chunks, not messages, so a split message adds several.
        return changed_.wait_for(lock, kGuard, [&] { return chunks_.size() >= count; });
    }
    std::vector<Bytes> Chunks() {
        std::lock_guard lock(mutex_);
        return chunks_;
    }
    Bytes Joined() {
        std::lock_guard lock(mutex_);
        return JoinedLocked();
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    // Callers must already hold `mutex_`.
    Bytes JoinedLocked() const {
        Bytes all;
        for (const auto& c : chunks_) all.insert(all.end(), c.begin(), c.end());
        return all;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Bytes> chunks_;
    std::vector<std::thread::id> threads_;
};

// Tests declare whatever a handler touches before the cable: the cable's threads may be inside
// a handler until the cable is gone.

// A SysEx message of `size` bytes carrying `tag` in its body.
Bytes Message(std::size_t size, std::uint8_t tag) {
    // The tag is masked to seven bits so the body holds only data bytes. For example, `Message(6,
    // 2)` is F0 02 02 02 02 F7.
    Bytes m(size, static_cast<std::uint8_t>(tag & 0x7F));
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
}

TEST(LoopbackMidi, OffersOneInputAndOneOutputNamedAfterTheDevice) {
    LoopbackMidi cable("VELDO PRO (demo)");
    MidiBackend& program = cable.ProgramSide();
    EXPECT_EQ(program.InputNames(), std::vector<std::string>{"VELDO PRO (demo)"});
    EXPECT_EQ(program.OutputNames(), std::vector<std::string>{"VELDO PRO (demo)"});
    // Only index 0 exists, and a null handler is refused.
    EXPECT_FALSE(program.OpenInput(1, [](std::span<const std::uint8_t>) {}));
    EXPECT_FALSE(program.OpenInput(0, nullptr));
    EXPECT_FALSE(program.OpenOutput(1));
    EXPECT_FALSE(program.IsOutputOpen());
    EXPECT_TRUE(program.OpenOutput(0));
    EXPECT_TRUE(program.IsOutputOpen());
    program.CloseOutput();
    EXPECT_FALSE(program.IsOutputOpen());
}

TEST(LoopbackMidi, SendsFailWhileTheOutputIsClosed) {
    Inbox peer;
    LoopbackMidi cable("VELDO PRO");
    cable.SetPeerHandler(peer.Handler());
    MidiBackend& program = cable.ProgramSide();
    // Both kinds of send fail before `OpenOutput`. After opening, an empty SysEx is still refused.
    EXPECT_FALSE(program.SendSysEx(Message(6, 1)));
    EXPECT_FALSE(program.SendShort(0x643C99));
    ASSERT_TRUE(program.OpenOutput(0));
    EXPECT_FALSE(program.SendSysEx({}));
    // Nobody listening for short messages: they go out all the same, like on a cable.
    EXPECT_TRUE(program.SendShort(0x643C99));
    EXPECT_TRUE(program.SendSysEx(Message(6, 2)));
    ASSERT_TRUE(peer.WaitForChunks(1));
    EXPECT_EQ(peer.Chunks(), std::vector<Bytes>{Message(6, 2)});
}

TEST(LoopbackMidi, DeliversWhatTheProgramSendsInOrderOffTheSendersThread) {
    Inbox peer;
    LoopbackMidi cable("VELDO PRO");
    cable.SetPeerHandler(peer.Handler());
    MidiBackend& program = cable.ProgramSide();
    ASSERT_TRUE(program.OpenOutput(0));
    std::vector<Bytes> sent;
    for (int i = 0; i < 300; ++i) {
        // Sizes cycle from 6 to 55 bytes, so the messages differ in length as well as tag.
        sent.push_back(Message(6 + i % 50, static_cast<std::uint8_t>(i)));
        ASSERT_TRUE(program.SendSysEx(sent.back()));
    }
    ASSERT_TRUE(peer.WaitForChunks(sent.size()));
    EXPECT_EQ(peer.Chunks(), sent);
    for (auto id : peer.Threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(LoopbackMidi, ShortAndLongMessagesKeepTheirOrder) {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::string> log;
    auto note = [&](std::string what) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(what));
        done.notify_all();
    };
    LoopbackMidi cable("VELDO PRO");
    cable.SetPeerHandler(
        [&](std::span<const std::uint8_t> m) { note("sysex " + std::to_string(m[1])); });
    cable.SetPeerShortHandler(
        [&](std::uint32_t packed) { note("short " + std::to_string(packed)); });
    MidiBackend& program = cable.ProgramSide();
    ASSERT_TRUE(program.OpenOutput(0));
    program.SendSysEx(Message(4, 1));
    program.SendShort(0x643C99);
    program.SendSysEx(Message(4, 2));
    program.SendShort(0x0AC9);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, kGuard, [&] { return log.size() == 4; }));
    // The short handler receives the packed value unchanged, so 0x643C99 prints as 6569113 and
    // 0x0AC9 as 2761.
    EXPECT_EQ(log, (std::vector<std::string>{"sysex 1", "short 6569113", "sysex 2", "short 2761"}));
}

TEST(LoopbackMidi, DeliversWhatThePeerSendsInOrderOffTheSendersThread) {
    Inbox program;
    LoopbackMidi cable("VELDO PRO");
    ASSERT_TRUE(cable.ProgramSide().OpenInput(0, program.Handler()));
    std::vector<Bytes> sent;
    for (int i = 0; i < 300; ++i) {
        sent.push_back(Message(6 + i % 50, static_cast<std::uint8_t>(i)));
        cable.SendToProgram(sent.back());
    }
    ASSERT_TRUE(program.WaitForChunks(sent.size()));
    EXPECT_EQ(program.Chunks(), sent);
    for (auto id : program.Threads()) EXPECT_NE(id, std::this_thread::get_id());
}

class LoopbackChunks : public testing::TestWithParam<std::size_t> {};

// Each parameter is used as the chunk size for both directions at once.
TEST_P(LoopbackChunks, SplitMessagesReassembleToTheOriginalsInBothDirections) {
    const std::size_t chunk = GetParam();
    const std::vector<Bytes> sent = {Message(6, 1), Message(21, 2), Message(200, 3),
                                     Message(1000, 4), Message(7, 5)};
    Inbox peer;
    Inbox program;
    LoopbackMidi cable("VELDO PRO");
    cable.SetProgramChunkSize(chunk);
    cable.SetPeerChunkSize(chunk);
    cable.SetPeerHandler(peer.Handler());
    ASSERT_TRUE(cable.ProgramSide().OpenInput(0, program.Handler()));
    ASSERT_TRUE(cable.ProgramSide().OpenOutput(0));
    for (const auto& m : sent) {
        cable.SendToProgram(m);
        ASSERT_TRUE(cable.ProgramSide().SendSysEx(m));
    }
    // Delivery is in order, so seeing the last message's tail means every earlier message has
    // arrived too.
    ASSERT_TRUE(program.WaitForTail(sent.back()));
    ASSERT_TRUE(peer.WaitForTail(sent.back()));

    for (Inbox* inbox : {&program, &peer}) {
        const auto chunks = inbox->Chunks();
        std::size_t expectedCount = 0;
        // Each message yields ceil(size / chunk) chunks. For example, 1000 bytes in chunks of 64
        // gives 16, and 6 bytes in chunks of 4096 gives 1.
        for (const auto& m : sent) expectedCount += (m.size() + chunk - 1) / chunk;
        EXPECT_EQ(chunks.size(), expectedCount);
        SysExAssembler assembler;
        std::vector<Bytes> assembled;
        for (const auto& c : chunks) {
            EXPECT_LE(c.size(), chunk);
            for (auto& m : assembler.Feed(c)) assembled.push_back(std::move(m));
        }
        EXPECT_EQ(assembled, sent);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoopbackChunks, testing::Values(1, 5, 64, 999, 4096));

TEST(LoopbackMidi, ChunkSizeZeroHandsOverWholeMessages) {
    Inbox program;
    LoopbackMidi cable("VELDO PRO");
    cable.SetProgramChunkSize(3);
    // Zero undoes the earlier size of 3, so the 500-byte message arrives as one chunk.
    cable.SetProgramChunkSize(0);
    ASSERT_TRUE(cable.ProgramSide().OpenInput(0, program.Handler()));
    cable.SendToProgram(Message(500, 9));
    ASSERT_TRUE(program.WaitForChunks(1));
    EXPECT_EQ(program.Chunks(), std::vector<Bytes>{Message(500, 9)});
}

TEST(LoopbackMidi, HandlersThatAnswerFromInsideTheirCallsDoNotDeadlock) {
    // The module answers every message at once from its handler, and the program answers the
    // answer from its own: a ping-pong of 500 rounds, each send made inside a delivery.
    std::atomic<int> rounds{0};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    LoopbackMidi cable("VELDO PRO");
    MidiBackend& program = cable.ProgramSide();
    // The peer echoes every message straight back from inside its own delivery.
    cable.SetPeerHandler([&](std::span<const std::uint8_t> m) { cable.SendToProgram(m); });
    ASSERT_TRUE(program.OpenInput(0, [&](std::span<const std::uint8_t> m) {
        // `rounds` is incremented before the comparison, so the 500th delivery signals instead of
        // sending again.
        if (++rounds < 500) {
            program.SendSysEx(m);
            return;
        }
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    }));
    ASSERT_TRUE(program.OpenOutput(0));
    ASSERT_TRUE(program.SendSysEx(Message(8, 1)));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(finished.wait_for(lock, kGuard, [&] { return done; }));
    EXPECT_EQ(rounds, 500);
}

TEST(LoopbackMidi, MessagesToAClosedInputAreDropped) {
    Inbox first;
    Inbox second;
    LoopbackMidi cable("VELDO PRO");
    MidiBackend& program = cable.ProgramSide();
    ASSERT_TRUE(program.OpenInput(0, first.Handler()));
    cable.SendToProgram(Message(6, 1));
    ASSERT_TRUE(first.WaitForChunks(1));
    program.CloseInput();
    cable.SendToProgram(Message(6, 2));  // nobody listens: gone

    ASSERT_TRUE(program.OpenInput(0, second.Handler()));
    cable.SendToProgram(Message(6, 3));
    ASSERT_TRUE(second.WaitForChunks(1));
    // Delivery is in order, so the dropped message would have come first.
    EXPECT_EQ(second.Chunks(), std::vector<Bytes>{Message(6, 3)});
    EXPECT_EQ(first.Chunks(), std::vector<Bytes>{Message(6, 1)});
}

TEST(LoopbackMidi, AfterCloseInputReturnsTheHandlerIsNeitherRunningNorCalledAgain) {
    // `inside` is nonzero only while the handler body runs. `calls` must stop growing once
    // `CloseInput` has returned.
    std::atomic<int> inside{0};
    std::atomic<int> calls{0};
    std::atomic<bool> flooding{true};
    Inbox after;
    LoopbackMidi cable("VELDO PRO");
    MidiBackend& program = cable.ProgramSide();
    ASSERT_TRUE(program.OpenInput(0, [&](std::span<const std::uint8_t>) {
        ++inside;
        ++calls;
        std::this_thread::yield();
        --inside;
    }));
    // Keeps messages flowing so that `CloseInput` is likely to meet a handler that is running or
    // queued.
    std::thread flood([&] {
        while (flooding) cable.SendToProgram(Message(6, 1));
    });
    while (calls < 100) std::this_thread::yield();
    program.CloseInput();
    // `CloseInput` must have waited for any call already in progress.
    EXPECT_EQ(inside, 0);
    const int callsAtClose = calls;
    flooding = false;
    flood.join();

    // Whatever was still queued is behind this marker, which the new handler sees last.
    ASSERT_TRUE(program.OpenInput(0, after.Handler()));
    cable.SendToProgram(Message(6, 2));
    ASSERT_TRUE(after.WaitForTail(Message(6, 2)));
    EXPECT_EQ(calls, callsAtClose);
}

TEST(LoopbackMidi, AHandlerMayCloseItsOwnInput) {
    std::atomic<int> calls{0};
    std::promise<void> closed;
    Inbox after;
    LoopbackMidi cable("VELDO PRO");
    MidiBackend& program = cable.ProgramSide();
    // Only the first call closes the input; any later call returns at once, and the final check
    // requires there to be none.
    ASSERT_TRUE(program.OpenInput(0, [&](std::span<const std::uint8_t>) {
        if (++calls > 1) return;
        program.CloseInput();
        closed.set_value();
    }));
    // A chunk size of 2 splits each 10-byte message into five chunks, so four chunks of the first
    // message remain after the close.
    cable.SetProgramChunkSize(2);
    cable.SendToProgram(Message(10, 1));
    cable.SendToProgram(Message(10, 2));
    ASSERT_EQ(closed.get_future().wait_for(kGuard), std::future_status::ready);

    // The rest of the first message and all of the second were for the closed input.
    ASSERT_TRUE(program.OpenInput(0, after.Handler()));
    cable.SendToProgram(Message(4, 3));
    ASSERT_TRUE(after.WaitForTail(Message(4, 3)));
    EXPECT_EQ(calls, 1);
    // `Message(4, 3)` is F0 03 03 F7, which arrives in two chunks of two bytes.
    EXPECT_EQ(after.Chunks(), (std::vector<Bytes>{{0xF0, 0x03}, {0x03, 0xF7}}));
}

TEST(LoopbackMidi, AReplacedPeerHandlerIsNotCalledAgain) {
    Inbox first;
    Inbox second;
    LoopbackMidi cable("VELDO PRO");
    MidiBackend& program = cable.ProgramSide();
    ASSERT_TRUE(program.OpenOutput(0));
    cable.SetPeerHandler(first.Handler());
    program.SendSysEx(Message(6, 1));
    ASSERT_TRUE(first.WaitForChunks(1));
    // With no peer handler, a send still succeeds and the message is simply lost.
    cable.SetPeerHandler(nullptr);
    EXPECT_TRUE(program.SendSysEx(Message(6, 2)));
    cable.SetPeerHandler(second.Handler());
    program.SendSysEx(Message(6, 3));
    ASSERT_TRUE(second.WaitForChunks(1));
    EXPECT_EQ(second.Chunks(), std::vector<Bytes>{Message(6, 3)});
    EXPECT_EQ(first.Chunks(), std::vector<Bytes>{Message(6, 1)});
}

TEST(LoopbackMidi, DestroyingTheCableInTheMiddleOfTrafficEndsCleanly) {
    for (int run = 0; run < 20; ++run) {
        // `rounds` is declared outside the block so it outlives the cable whose threads update it.
        std::atomic<int> rounds{0};
        {
            LoopbackMidi cable("VELDO PRO");
            MidiBackend& program = cable.ProgramSide();
            // Each message the peer receives is sent back twice, so traffic keeps growing until
            // the cable is destroyed at the end of the block.
            cable.SetPeerHandler([&](std::span<const std::uint8_t> m) {
                cable.SendToProgram(m);
                cable.SendToProgram(m);
            });
            ASSERT_TRUE(program.OpenInput(0, [&](std::span<const std::uint8_t> m) {
                ++rounds;
                program.SendSysEx(m);
            }));
            ASSERT_TRUE(program.OpenOutput(0));
            program.SendSysEx(Message(6, 1));
            while (rounds < 50) std::this_thread::yield();
        }
        EXPECT_GE(rounds, 50);
    }
}

}  // namespace
}  // namespace veldo
