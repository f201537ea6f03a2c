/*
 * Runs one worker thread that drains a mutex-guarded queue of byte and short items. Senders copy
 * into the queue under the mutex and wake the worker, and the worker lets go of the mutex around
 * each receiver call so a receiver may post again. Each item carries the connection number current
 * when it was posted, so items meant for an earlier receiver are skipped. delivering_ and the idle
 * condition let a receiver change wait out a call still running.
 */
#include "midi/MidiDeliveryLane.h"

#include <algorithm>
#include <utility>

namespace veldo {

MidiDeliveryLane::MidiDeliveryLane() : thread_([this] { Run(); }) {}

MidiDeliveryLane::~MidiDeliveryLane() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Setting stop_ and clearing under the lock makes the worker return at its next check,
        // even between chunks of one message, instead of draining the queue.
        queue_.clear();
    }
    work_.notify_all();
    thread_.join();
}

void MidiDeliveryLane::SetReceiver(Receiver receiver) {
    std::shared_ptr<const Receiver> next;
    // Wrapped in a shared_ptr before locking, so the worker's own copy keeps the old receiver
    // alive while it runs outside the lock.
    if (receiver) next = std::make_shared<const Receiver>(std::move(receiver));
    std::unique_lock lock(mutex_);
    receiver_ = std::move(next);
    // The new number orphans every queued item posted to the old receiver; Run discards them
    // rather than handing them to the new one.
    ++connection_;
    WaitForIdle(lock);
}

void MidiDeliveryLane::SetShortReceiver(ShortReceiver receiver) {
    std::shared_ptr<const ShortReceiver> next;
    if (receiver) next = std::make_shared<const ShortReceiver>(std::move(receiver));
    std::unique_lock lock(mutex_);
    shortReceiver_ = std::move(next);
    ++shortConnection_;
    WaitForIdle(lock);
}

void MidiDeliveryLane::SetChunkSize(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    chunkSize_ = bytes;
}

bool MidiDeliveryLane::Post(std::span<const std::uint8_t> message) {
    Item item{Bytes(message.begin(), message.end()), 0};
    {
        std::lock_guard lock(mutex_);
        if (!receiver_) return false;
        // An empty message counts as sent but is never queued, so a receiver never gets an empty
        // span.
        if (message.empty()) return true;
        item.connection = connection_;
        queue_.push_back(std::move(item));
    }
    work_.notify_one();
    return true;
}

bool MidiDeliveryLane::PostShort(std::uint32_t packed) {
    {
        std::lock_guard lock(mutex_);
        if (!shortReceiver_) return false;
        queue_.push_back(Item{packed, shortConnection_});
    }
    work_.notify_one();
    return true;
}

void MidiDeliveryLane::WaitForIdle(std::unique_lock<std::mutex>& lock) {
    // A receiver that disconnects itself is the delivery in progress: waiting would never end.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    idle_.wait(lock, [this] { return !delivering_; });
}

void MidiDeliveryLane::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Item item = std::move(queue_.front());
        queue_.pop_front();

        if (const auto* packed = std::get_if<std::uint32_t>(&item.message)) {
            if (item.connection != shortConnection_ || !shortReceiver_) continue;
            const auto receiver = shortReceiver_;
            delivering_ = true;
            lock.unlock();
            (*receiver)(*packed);
            lock.lock();
            delivering_ = false;
            idle_.notify_all();
            continue;
        }

        const Bytes& bytes = std::get<Bytes>(item.message);
        std::size_t offset = 0;
        // The receiver may change between two chunks: the rest of the message is then dropped.
        while (offset < bytes.size() && !stop_ && item.connection == connection_ && receiver_) {
            const std::size_t left = bytes.size() - offset;
            // For example, a 10-byte message with chunk size 4 goes out as 4, 4 and 2 bytes; the
            // size is read afresh for each chunk, under the lock.
            const std::size_t count = chunkSize_ == 0 ? left : std::min(chunkSize_, left);
            const auto receiver = receiver_;
            delivering_ = true;
            lock.unlock();
            (*receiver)(std::span<const std::uint8_t>(bytes).subspan(offset, count));
            lock.lock();
            delivering_ = false;
            idle_.notify_all();
            offset += count;
        }
    }
}

}  // namespace veldo
