#pragma once
// How the MIDI system's thread hands the bytes it receives to our receive thread: a
// preallocated single-producer, single-consumer ring of chunks, and a wake-up. Pushing takes no
// lock and allocates nothing, so it is safe on JACK's real-time thread; the receive thread
// sleeps until a push (or its own deadline) wakes it.

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/Bytes.h"

namespace veldo {

class InputRing {
public:
    // Room for `capacity` bytes of chunks and their lengths (rounded up to a power of two).
    explicit InputRing(std::size_t capacity = 1 << 16);
    ~InputRing();
    InputRing(const InputRing&) = delete;
    InputRing& operator=(const InputRing&) = delete;

    // Producer: copies `chunk` in and wakes the consumer. False when there is no room (the
    // chunk is dropped and counted); an empty chunk is not queued.
    bool Push(std::span<const std::uint8_t> chunk);
    // Consumer: the oldest chunk into `chunk` (its capacity is reused); false when empty.
    bool Pop(Bytes& chunk);
    // Consumer: sleeps until woken (a push or Wake) or until `deadline`; false at the deadline.
    // A wake may find nothing to pop.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    void Wait();
    // Wakes the consumer without a chunk (to have it look at a stop flag).
    void Wake();

    // Chunks dropped for want of room since the ring was made.
    std::size_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    void CopyIn(std::size_t at, const std::uint8_t* from, std::size_t count);
    void CopyOut(std::size_t at, std::uint8_t* to, std::size_t count) const;

    std::vector<std::uint8_t> bytes_;
    std::size_t mask_;
    // Counts of bytes ever written and read; their difference is what the ring holds.
    alignas(64) std::atomic<std::size_t> written_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
    std::atomic<std::size_t> dropped_{0};
    sem_t ready_;
};

}  // namespace veldo
