/*
 * Chunks are stored as a four-byte length followed by their bytes, in a power-of-two buffer
 * addressed by two ever-growing counters that are masked to an offset. The producer publishes
 * `written_` with release after copying, and the consumer publishes `read_` the same way, so each
 * side sees the other's bytes through acquire loads. A semaphore carries the wake-ups.
 */
#include "midi/InputRing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

namespace veldo {

namespace {

using Length = std::uint32_t;

// At least 64 and a power of two, so `mask_` can stand in for a modulo: 100 gives 128, 65536 stays
// 65536.
std::size_t PowerOfTwoAtLeast(std::size_t n) {
    std::size_t size = 64;
    while (size < n) size <<= 1;
    return size;
}

}  // namespace

InputRing::InputRing(std::size_t capacity)
    : bytes_(PowerOfTwoAtLeast(capacity)), mask_(bytes_.size() - 1) {
    sem_init(&ready_, 0, 0);
}

InputRing::~InputRing() { sem_destroy(&ready_); }

// A copy may wrap: with 128 bytes, `at` masking to 120 and `count` 20, 8 bytes go at the end and
// 12 at the start; without a wrap the second memcpy copies nothing.
void InputRing::CopyIn(std::size_t at, const std::uint8_t* from, std::size_t count) {
    const std::size_t start = at & mask_;
    const std::size_t first = std::min(count, bytes_.size() - start);
    std::memcpy(bytes_.data() + start, from, first);
    std::memcpy(bytes_.data(), from + first, count - first);
}

void InputRing::CopyOut(std::size_t at, std::uint8_t* to, std::size_t count) const {
    const std::size_t start = at & mask_;
    const std::size_t first = std::min(count, bytes_.size() - start);
    std::memcpy(to, bytes_.data() + start, first);
    std::memcpy(to + first, bytes_.data(), count - first);
}

bool InputRing::Push(std::span<const std::uint8_t> chunk) {
    if (chunk.empty()) return true;
    const std::size_t need = sizeof(Length) + chunk.size();
    const std::size_t written = written_.load(std::memory_order_relaxed);
    const std::size_t read = read_.load(std::memory_order_acquire);
    // `written - read` is what the ring holds; a chunk that does not fit, length included, is
    // dropped whole, never in part.
    if (chunk.size() > std::numeric_limits<Length>::max() ||
        need > bytes_.size() - (written - read)) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        sem_post(&ready_);  // what is there still wants taking
        return false;
    }
    const auto length = static_cast<Length>(chunk.size());
    CopyIn(written, reinterpret_cast<const std::uint8_t*>(&length), sizeof length);
    CopyIn(written + sizeof length, chunk.data(), chunk.size());
    // Released only after both copies, so Pop never reads a half-written chunk.
    written_.store(written + need, std::memory_order_release);
    sem_post(&ready_);
    return true;
}

bool InputRing::Pop(Bytes& chunk) {
    const std::size_t read = read_.load(std::memory_order_relaxed);
    const std::size_t written = written_.load(std::memory_order_acquire);
    if (read == written) return false;
    Length length = 0;
    CopyOut(read, reinterpret_cast<std::uint8_t*>(&length), sizeof length);
    chunk.resize(length);
    CopyOut(read + sizeof length, chunk.data(), length);
    read_.store(read + sizeof length + length, std::memory_order_release);
    return true;
}

void InputRing::Wait() {
    // Only EINTR retries; another error returns without waiting.
    while (sem_wait(&ready_) != 0 && errno == EINTR) {
    }
}

bool InputRing::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    // steady_clock is CLOCK_MONOTONIC here, which sem_clockwait takes as its clock.
    const auto since = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec at{};
    at.tv_sec = static_cast<std::time_t>(seconds.count());
    // The remainder below a whole second, kept as nanoseconds.
    at.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    for (;;) {
        if (sem_clockwait(&ready_, CLOCK_MONOTONIC, &at) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void InputRing::Wake() { sem_post(&ready_); }

}  // namespace veldo
