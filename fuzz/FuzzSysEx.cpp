// The SysEx assembler fed any bytes, cut into chunks where the input says. Each message it
// hands out runs from 0xF0 to 0xF7 without another start, end or real-time byte between, stays
// within the longest message kept, and how the bytes are cut into chunks changes nothing.
//
// Input: the first byte seeds the chunk sizes (1 to 64 bytes); the rest is the MIDI stream.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "midi/FileDumpMessages.h"
#include "midi/SysExAssembler.h"

using namespace veldo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t cutSeed = data[0];
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    SysExAssembler whole;
    const std::vector<Bytes> expected = whole.Feed(stream);
    for (const Bytes& message : expected) {
        VELDO_FUZZ_CHECK(message.size() >= 2);
        VELDO_FUZZ_CHECK(message.size() <= SysExAssembler::kMaxMessageSize);
        VELDO_FUZZ_CHECK(message.front() == kSysExStart && message.back() == kSysExEnd);
        // No start, end or real-time byte between them. Other status bytes are kept as they
        // came (the MIDI systems we read deliver SysEx apart from channel messages).
        for (std::size_t i = 1; i + 1 < message.size(); ++i)
            VELDO_FUZZ_CHECK(message[i] != kSysExStart && message[i] != kSysExEnd &&
                             message[i] < 0xF8);
    }

    // The same stream in chunks of varying size.
    SysExAssembler chunked;
    std::vector<Bytes> got;
    std::uint32_t state = cutSeed | 0x100u;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(1 + (state >> 16) % 64, stream.size() - at);
        for (Bytes& message : chunked.Feed(stream.subspan(at, n)))
            got.push_back(std::move(message));
        at += n;
    }
    VELDO_FUZZ_CHECK(got == expected);
    VELDO_FUZZ_CHECK(chunked.InMessage() == whole.InMessage());
    chunked.Reset();
    VELDO_FUZZ_CHECK(!chunked.InMessage());
    return 0;
}
