#pragma once
// The program's end of the link in the simulated module's tests: it collects what the module
// sends and builds what the program sends with the same builders the program uses.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "midi/FileDumpMessages.h"
#include "sim/SimulatedModule.h"

namespace veldo::test {

class ProgramSide {
public:
    static constexpr std::uint8_t kDeviceId = kInitialDeviceId;
    static constexpr std::uint8_t kOwnId = kInitialOwnId;

    SimulatedModule::Sender Sender() {
        return [this](const Bytes& message) {
            {
                std::lock_guard lock(mutex_);
                received_.push_back(message);
            }
            arrived_.notify_all();
        };
    }

    // The module's next message; fails the test when none comes within the deadline.
    Bytes Next(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, deadline, [&] { return !received_.empty(); })) {
            ADD_FAILURE() << "the module sent nothing";
            return {};
        }
        Bytes message = std::move(received_.front());
        received_.pop_front();
        return message;
    }

    // What the module sent and nobody has taken yet.
    std::size_t Pending() {
        std::lock_guard lock(mutex_);
        return received_.size();
    }

    static Bytes Handshake(std::uint8_t code, std::uint8_t packet = 0) {
        return BuildHandshake(kDeviceId, code, packet);
    }
    // A handshake as the module sends it: addressed to the program's own id.
    static Bytes Answer(std::uint8_t code, std::uint8_t packet = 0) {
        return BuildHandshake(kOwnId, code, packet);
    }
    static Bytes Request(const std::string& wireName) {
        return BuildRequest(kDeviceId, kOwnId, kTypeBin, wireName);
    }
    static Bytes Header(std::uint32_t length, const std::string& wireName) {
        return BuildHeader(kDeviceId, kOwnId, kTypeBin, length, wireName);
    }
    // Packet `index` of `data`, packed the program's way.
    static Bytes Packet(const Bytes& data, std::size_t index) {
        const std::size_t start = index * kMaxPacketData;
        const std::size_t size = std::min(kMaxPacketData, data.size() - start);
        return BuildDataPacket(kDeviceId, static_cast<std::uint8_t>(index % 128),
                               std::span<const std::uint8_t>(data).subspan(start, size));
    }
    static std::size_t PacketCount(std::size_t size) {
        return (size + kMaxPacketData - 1) / kMaxPacketData;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Bytes> received_;
};

inline Bytes RandomBytes(std::size_t count, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(byte(rng));
    return out;
}

inline std::optional<std::uint8_t> HandshakeCode(const Bytes& message) {
    if (auto h = ParseHandshake(message)) return h->code;
    return std::nullopt;
}

}  // namespace veldo::test
