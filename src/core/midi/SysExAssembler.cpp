/*
 * Scans each chunk byte by byte, with one buffer and one flag that last across Feed calls, so a
 * message split over chunks completes on a later call; Reset clears both.
 */
#include "midi/SysExAssembler.h"

#include <utility>

#include "midi/FileDumpMessages.h"

namespace veldo {

namespace {
constexpr std::uint8_t kFirstRealTime = 0xF8;
}

std::vector<Bytes> SysExAssembler::Feed(std::span<const std::uint8_t> chunk) {
    std::vector<Bytes> complete;
    for (std::uint8_t b : chunk) {
        if (b >= kFirstRealTime) continue;
        if (b == kSysExStart) {
            current_.assign(1, b);
            inMessage_ = true;
            continue;
        }
        if (!inMessage_) continue;
        current_.push_back(b);
        if (b == kSysExEnd) {
            // std::exchange hands out the finished bytes and leaves current_ empty for the next
            // message.
            complete.push_back(std::exchange(current_, {}));
            inMessage_ = false;
        } else if (current_.size() >= kMaxMessageSize) {
            // No room left for the end byte: a runaway message.
            Reset();
        }
    }
    return complete;
}

void SysExAssembler::Reset() {
    current_.clear();
    inMessage_ = false;
}

}  // namespace veldo
