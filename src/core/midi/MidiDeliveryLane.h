#pragma once
// One direction of an in-process MIDI cable: messages are queued by the sender and handed to
// the receiver in order on the lane's own thread, never on the sender's, so a sender never runs
// its receiver's code (as with a real MIDI system) and a receiver may send back from inside its
// handler without deadlock.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <variant>

#include "common/Bytes.h"

namespace veldo {

class MidiDeliveryLane {
public:
    using Receiver = std::function<void(std::span<const std::uint8_t>)>;
    using ShortReceiver = std::function<void(std::uint32_t)>;

    MidiDeliveryLane();
    // Drops what is still queued and joins the thread; not to be called from a receiver.
    ~MidiDeliveryLane();
    MidiDeliveryLane(const MidiDeliveryLane&) = delete;
    MidiDeliveryLane& operator=(const MidiDeliveryLane&) = delete;

    // Replaces the receiver of byte messages (an empty one disconnects). Messages queued for
    // the previous receiver are dropped, and a delivery in progress has ended on return (unless
    // called from that delivery itself), so the previous receiver is never called again.
    void SetReceiver(Receiver receiver);
    // The same for packed short messages.
    void SetShortReceiver(ShortReceiver receiver);

    // Splits each byte message into deliveries of at most `bytes` bytes; 0 delivers whole.
    void SetChunkSize(std::size_t bytes);

    // Queues a copy of the message for the current receiver; false (and dropped) when there
    // is none.
    bool Post(std::span<const std::uint8_t> message);
    bool PostShort(std::uint32_t packed);

private:
    struct Item {
        std::variant<Bytes, std::uint32_t> message;
        std::uint64_t connection = 0;  // the receiver it was posted to
    };

    void Run();
    // Waits until no receiver is running, unless this is the lane's own thread.
    void WaitForIdle(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<Item> queue_;
    std::shared_ptr<const Receiver> receiver_;
    std::shared_ptr<const ShortReceiver> shortReceiver_;
    std::uint64_t connection_ = 1;       // bumped whenever the byte receiver changes
    std::uint64_t shortConnection_ = 1;  // likewise for the short receiver
    std::size_t chunkSize_ = 0;
    bool delivering_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: starts once everything above is built
};

}  // namespace veldo
