/*
 * Tests SysExAssembler, which is fed MIDI bytes in chunks of any size and returns each complete
 * SysEx message, from 0xF0 to 0xF7, once and whole. A partly received message is kept between
 * calls, and InMessage reports it. The cases cover splits at every position, bytes outside
 * messages, a new start byte dropping an unfinished message, real-time bytes skipped, the
 * kMaxMessageSize limit, a runaway message and Reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "midi/SysExAssembler.h"

namespace veldo {
namespace {

const Bytes kAck = {0xF0, 0x7E, 0x01, 0x7F, 0x03, 0xF7};
const Bytes kHeader = {0xF0, 0x7E, 0x01, 0x07, 0x01, 0x02, 'B', 'I', 'N', ' ', 0x2C,
                       0x02, 0x00, 0x00, 'K',  'i',  't',  '0', '0', '0', 0xF7};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A message of `size` bytes in all, 0xF0 and 0xF7 included.
Bytes MessageOfSize(std::size_t size) {
    // 0x11 is a data byte, so nothing inside ends or restarts the message.
    Bytes m(size, 0x11);
    m.front() = 0xF0;
    m.back() = 0xF7;
    return m;
}

TEST(SysExAssembler, WholeMessageInOneChunk) {
    SysExAssembler assembler;
    EXPECT_EQ(assembler.Feed(kHeader), std::vector<Bytes>{kHeader});
    EXPECT_FALSE(assembler.InMessage());
}

TEST(SysExAssembler, MessageSplitAtEveryPointComesOutOnceWhole) {
    // Cuts run from 1 to size - 1, so both parts are non-empty; kHeader's only 0xF7 is its last
    // byte, so the first part never completes.
    for (std::size_t cut = 1; cut < kHeader.size(); ++cut) {
        SysExAssembler assembler;
        const std::span<const std::uint8_t> all(kHeader);
        EXPECT_TRUE(assembler.Feed(all.first(cut)).empty()) << cut;
        EXPECT_TRUE(assembler.InMessage());
        EXPECT_EQ(assembler.Feed(all.subspan(cut)), std::vector<Bytes>{kHeader}) << cut;
    }
}

TEST(SysExAssembler, ByteByByte) {
    SysExAssembler assembler;
    std::vector<Bytes> got;
    // Each Feed gets a single byte.
    for (std::uint8_t b : Join({kAck, kHeader}))
        for (auto& m : assembler.Feed(std::span<const std::uint8_t>(&b, 1))) got.push_back(m);
    EXPECT_EQ(got, (std::vector<Bytes>{kAck, kHeader}));
}

TEST(SysExAssembler, SeveralMessagesInOneChunkAndAcrossChunks) {
    SysExAssembler assembler;
    // The first chunk ends after 9 header bytes, so the header spans both chunks.
    const Bytes first = Join({kAck, Bytes(kHeader.begin(), kHeader.begin() + 9)});
    const Bytes second = Join({Bytes(kHeader.begin() + 9, kHeader.end()), kAck, kAck});
    EXPECT_EQ(assembler.Feed(first), std::vector<Bytes>{kAck});
    EXPECT_EQ(assembler.Feed(second), (std::vector<Bytes>{kHeader, kAck, kAck}));
}

TEST(SysExAssembler, DropsBytesOutsideMessages) {
    SysExAssembler assembler;
    // None of these follow a 0xF0, so the note bytes and the lone 0xF7s are dropped.
    const Bytes garbage = {0x90, 0x3C, 0x40, 0xF7, 0x12, 0xF7};
    EXPECT_TRUE(assembler.Feed(garbage).empty());
    EXPECT_FALSE(assembler.InMessage());
    // The trailing 0x01 after the last kAck is outside any message and is dropped too.
    EXPECT_EQ(assembler.Feed(Join({garbage, kAck, garbage, kAck, {0x01}})),
              (std::vector<Bytes>{kAck, kAck}));
}

TEST(SysExAssembler, NewStartByteDropsTheBrokenMessage) {
    SysExAssembler assembler;
    // The unfinished 0xF0 7E 01 07 is abandoned when kAck's 0xF0 arrives.
    EXPECT_EQ(assembler.Feed(Join({{0xF0, 0x7E, 0x01, 0x07}, kAck})), std::vector<Bytes>{kAck});
    // Also when the broken part came in an earlier chunk.
    EXPECT_TRUE(assembler.Feed(Bytes{0xF0, 0x7E, 0x01}).empty());
    EXPECT_EQ(assembler.Feed(kHeader), std::vector<Bytes>{kHeader});
}

TEST(SysExAssembler, SkipsRealTimeBytesInsideAndBetweenMessages) {
    SysExAssembler assembler;
    // 0xF8 to 0xFF are MIDI real-time bytes; removing them leaves exactly kAck, and those outside
    // the message are dropped.
    const Bytes interleaved = {0xF8, 0xF0, 0x7E, 0xFE, 0x01, 0xFA, 0x7F, 0x03, 0xFF, 0xF7, 0xFC};
    EXPECT_EQ(assembler.Feed(interleaved), std::vector<Bytes>{kAck});
    EXPECT_TRUE(assembler.Feed(Bytes{0xF8, 0xF8}).empty());
}

TEST(SysExAssembler, LongestMessageFitsTheBuffer) {
    SysExAssembler assembler;
    // kMaxMessageSize counts 0xF0 and 0xF7, as MessageOfSize does.
    const Bytes longest = MessageOfSize(SysExAssembler::kMaxMessageSize);
    EXPECT_EQ(assembler.Feed(longest), std::vector<Bytes>{longest});
    // Real-time bytes do not count against the limit.
    Bytes withClock = longest;
    // 40 clock bytes at offset 100 put the input 40 bytes over the limit, yet the output equals
    // longest.
    withClock.insert(withClock.begin() + 100, 40, 0xF8);
    EXPECT_EQ(assembler.Feed(withClock), std::vector<Bytes>{longest});
}

TEST(SysExAssembler, OneByteTooLongIsDroppedAndTheNextMessageComesThrough) {
    SysExAssembler assembler;
    // A message one byte over the limit yields nothing, not even a part, and does not disturb the
    // next.
    EXPECT_EQ(assembler.Feed(Join({MessageOfSize(SysExAssembler::kMaxMessageSize + 1), kAck})),
              std::vector<Bytes>{kAck});
}

TEST(SysExAssembler, RunawayWithoutEndByteResynchronisesAtTheNextStart) {
    SysExAssembler assembler;
    // 1025 bytes opened by 0xF0 and never closed.
    Bytes runaway(1025, 0x22);
    runaway.front() = 0xF0;
    const std::span<const std::uint8_t> all(runaway);
    // Spread over chunks the way a driver delivers them.
    EXPECT_TRUE(assembler.Feed(all.first(600)).empty());
    EXPECT_TRUE(assembler.Feed(all.subspan(600)).empty());
    // By the end of the second chunk the assembler has given up the runaway and is no longer in a
    // message.
    EXPECT_FALSE(assembler.InMessage());
    // The runaway's late end byte and its tail are not a message.
    EXPECT_EQ(assembler.Feed(Join({{0x22, 0x22, 0xF7}, kHeader})), std::vector<Bytes>{kHeader});
}

TEST(SysExAssembler, ResetForgetsThePartOfAMessage) {
    SysExAssembler assembler;
    // The first 10 bytes leave the assembler inside the header.
    EXPECT_TRUE(assembler.Feed(Bytes(kHeader.begin(), kHeader.begin() + 10)).empty());
    assembler.Reset();
    EXPECT_FALSE(assembler.InMessage());
    // With the start forgotten, the rest has no 0xF0 before it and is dropped.
    EXPECT_TRUE(assembler.Feed(Bytes(kHeader.begin() + 10, kHeader.end())).empty());
    EXPECT_EQ(assembler.Feed(kAck), std::vector<Bytes>{kAck});
}

}  // namespace
}  // namespace veldo
