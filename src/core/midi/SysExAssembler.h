#pragma once
// Puts SysEx messages back together from the chunks the MIDI input delivers. A chunk may hold
// part of a message, several messages, or bytes between messages; each complete message from
// 0xF0 to 0xF7 comes out once, whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/Bytes.h"

namespace veldo {

class SysExAssembler {
public:
    // The longest message kept, 0xF0 and 0xF7 included (the File Dump traffic stays far
    // below it). A longer one is dropped and assembly starts again at the next 0xF0.
    static constexpr std::size_t kMaxMessageSize = 1024;

    // Takes the next chunk and returns the messages it completes, in order. Bytes outside a
    // message are dropped; a new 0xF0 inside a message drops the broken one and starts anew;
    // real-time bytes (0xF8-0xFF), which may come between any two bytes, are skipped.
    std::vector<Bytes> Feed(std::span<const std::uint8_t> chunk);

    // Forgets a message in progress (the input was closed or reopened).
    void Reset();

    // True while part of a message is waiting for its end.
    bool InMessage() const { return inMessage_; }

private:
    Bytes current_;
    bool inMessage_ = false;
};

}  // namespace veldo
