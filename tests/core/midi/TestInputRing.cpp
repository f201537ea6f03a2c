// The ring that carries input bytes from the MIDI system's thread to the receive thread: chunks
// come out whole and in order across the wrap-around, a full ring drops (and counts) rather
// than blocks, and a consumer on another thread sees every byte a producer pushed.

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "midi/InputRing.h"

namespace veldo {
namespace {

using namespace std::chrono_literals;

Bytes Chunk(std::size_t size, std::uint8_t first) {
    Bytes b(size);
    std::iota(b.begin(), b.end(), first);
    return b;
}

TEST(InputRing, ChunksComeOutWholeAndInOrderAcrossTheWrap) {
    InputRing ring(64);  // small: every few chunks wrap around the end
    Bytes out;
    for (int round = 0; round < 50; ++round) {
        const auto size = static_cast<std::size_t>(1 + round % 23);
        const Bytes a = Chunk(size, static_cast<std::uint8_t>(round));
        const Bytes b = Chunk(3, static_cast<std::uint8_t>(round * 7));
        ASSERT_TRUE(ring.Push(a));
        ASSERT_TRUE(ring.Push(b));
        ASSERT_TRUE(ring.Pop(out));
        EXPECT_EQ(out, a);
        ASSERT_TRUE(ring.Pop(out));
        EXPECT_EQ(out, b);
        EXPECT_FALSE(ring.Pop(out));
    }
    EXPECT_EQ(ring.Dropped(), 0u);
}

TEST(InputRing, AFullRingDropsAndCountsInsteadOfWaiting) {
    InputRing ring(64);
    ASSERT_TRUE(ring.Push(Chunk(40, 0)));   // 44 of 64 bytes
    EXPECT_FALSE(ring.Push(Chunk(20, 1)));  // needs 24
    EXPECT_TRUE(ring.Push(Chunk(16, 2)));   // needs 20: fits exactly
    EXPECT_FALSE(ring.Push(Chunk(1, 3)));
    EXPECT_FALSE(ring.Push(Chunk(200, 4)));  // larger than the ring
    EXPECT_EQ(ring.Dropped(), 3u);
    Bytes out;
    ASSERT_TRUE(ring.Pop(out));
    EXPECT_EQ(out, Chunk(40, 0));
    ASSERT_TRUE(ring.Pop(out));
    EXPECT_EQ(out, Chunk(16, 2));
    EXPECT_FALSE(ring.Pop(out));
    EXPECT_TRUE(ring.Push(Chunk(59, 5)));  // room again
}

TEST(InputRing, WaitEndsAtADeadlineOrAtAPush) {
    InputRing ring(256);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ring.WaitUntil(start + 20ms));
    EXPECT_GE(std::chrono::steady_clock::now(), start + 20ms);
    ASSERT_TRUE(ring.Push(Chunk(5, 1)));
    EXPECT_TRUE(ring.WaitUntil(std::chrono::steady_clock::now() + 10s));
    ring.Wake();
    EXPECT_TRUE(ring.WaitUntil(std::chrono::steady_clock::now() + 10s));
}

// A producer and a consumer on two threads, as in the program: every byte arrives, in order,
// through a ring much smaller than what passes.
TEST(InputRing, EveryChunkCrossesBetweenThreads) {
    InputRing ring(1024);
    constexpr int kChunks = 20000;
    std::thread producer([&] {
        for (int i = 0; i < kChunks;) {
            const Bytes chunk =
                Chunk(static_cast<std::size_t>(1 + i % 97), static_cast<std::uint8_t>(i));
            if (ring.Push(chunk))
                ++i;
            else
                std::this_thread::yield();  // full: the test's producer tries again
        }
    });
    Bytes out;
    int got = 0;
    while (got < kChunks) {
        if (!ring.Pop(out)) {
            ring.WaitUntil(std::chrono::steady_clock::now() + 10ms);
            continue;
        }
        ASSERT_EQ(out,
                  Chunk(static_cast<std::size_t>(1 + got % 97), static_cast<std::uint8_t>(got)));
        ++got;
    }
    producer.join();
    EXPECT_FALSE(ring.Pop(out));
}

}  // namespace
}  // namespace veldo
