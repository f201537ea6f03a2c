/*
 * Checks the MIDI File Dump messages that FileDumpMessages builds and reads: handshakes, device
 * probes, requests, headers and data packets, each a system exclusive message opened by 0xF0 and
 * closed by 0xF7. Builders and parsers are run against each other. ClassifyMessage is checked to
 * sort a received message into one kind before the matching Parse function takes its fields. Data
 * packets carry file bytes in 7-bit groups, and the tests pin down how the program's encoder and
 * the module-style encoder place the high bits of a short last group, which is why each encoder is
 * paired with the other side's decoder. Random data comes from fixed seeds, so failures repeat.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "midi/FileDumpMessages.h"

namespace veldo {
namespace {

// Fills count bytes from the given generator; a fixed seed gives the same bytes on every run.
Bytes RandomBytes(std::size_t count, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(byte(rng));
    return out;
}

// A handshake is six bytes: 0xF0 0x7E, the device id, the code, the packet number, then 0xF7.
TEST(Handshake, BuildsEachOfTheFiveCodes) {
    for (std::uint8_t code :
         {kHandshakeEof, kHandshakeWait, kHandshakeCancel, kHandshakeNak, kHandshakeAck})
        EXPECT_EQ(BuildHandshake(0x01, code, 0x05), (Bytes{0xF0, 0x7E, 0x01, code, 0x05, 0xF7}));
}

// Each of these four values, including 0x00 and 0x7A, gives an empty message rather than a frame.
TEST(Handshake, NothingForACodeOutsideTheRange) {
    for (int code : {0x00, 0x7A, 0x80, 0xFF})
        EXPECT_TRUE(BuildHandshake(0x01, static_cast<std::uint8_t>(code), 0).empty()) << code;
}

TEST(Probe, CarriesTheDeviceIdAtByteFour) {
    // Changing the id changes byte 4 of the probe.
    EXPECT_EQ(BuildProbe(0x01), (Bytes{0xF0, 0x2B, 0x20, 0x00, 0x01, 0x0A, 0x01, 0xF7}));
    EXPECT_EQ(BuildProbe(0x11)[4], 0x11);
}

TEST(Request, IsNamePlusElevenBytes) {
    // The first id lands at byte 2 and the second at byte 5, followed by the four type characters
    // and the name. That makes 11 fixed bytes plus the name's six.
    EXPECT_EQ(BuildRequest(0x01, 0x02, kTypeBin, "Kit000"),
              (Bytes{0xF0, 0x7E, 0x01, 0x07, 0x03, 0x02, 'B', 'I', 'N', ' ', 'K', 'i', 't', '0',
                     '0', '0', 0xF7}));
}

TEST(Request, ListingAsksForStarOfTypeBin) {
    // The listing name goes out as its wire name, a lone '*', with type BIN.
    const Bytes listing = BuildRequest(0x01, 0x02, OutgoingFileType(kListingRequestName),
                                       WireName(kListingRequestName));
    EXPECT_EQ(listing, (Bytes{0xF0, 0x7E, 0x01, 0x07, 0x03, 0x02, 'B', 'I', 'N', ' ', '*', 0xF7}));
}

TEST(Header, AnnouncesThreeHundredBytesAsFourSevenBitGroups) {
    const Bytes header = BuildHeader(0x01, 0x02, kTypeBin, 300, "Kit000");
    // 15 fixed bytes (framing and ids, four of type, four of length, the end byte) plus the
    // six-character name.
    ASSERT_EQ(header.size(), 6u + 15u);
    // 300 is 0x12C. Its low seven bits, 0x2C, come first, then 300 >> 7 = 2, then two zero groups.
    EXPECT_EQ(
        Bytes(header.begin(), header.begin() + 14),
        (Bytes{0xF0, 0x7E, 0x01, 0x07, 0x01, 0x02, 'B', 'I', 'N', ' ', 0x2C, 0x02, 0x00, 0x00}));
    EXPECT_EQ(std::string(header.begin() + 14, header.end() - 1), "Kit000");
    EXPECT_EQ(header.back(), 0xF7);
}

TEST(Header, LengthGroupsRoundTripThroughTheParser) {
    // Values on each side of the 7-bit and 14-bit group edges, up to 0x0FFFFFFF, the largest value
    // that four 7-bit groups hold.
    for (std::uint32_t length : {0u, 1u, 127u, 128u, 16383u, 16384u, 1048576u, 0x0FFFFFFFu}) {
        const auto parsed = ParseHeader(BuildHeader(1, 2, kTypeBin, length, "X"));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->length, length);
    }
    const Bytes top = BuildHeader(1, 2, kTypeBin, 0x0FFFFFFF, "X");
    // At the top every group at header bytes 10 to 13 is 0x7F.
    EXPECT_EQ(Bytes(top.begin() + 10, top.begin() + 14), (Bytes{0x7F, 0x7F, 0x7F, 0x7F}));
}

TEST(DataPacket, OneHundredTwelveBytesMakeSixteenFullGroups) {
    // 112 bytes make 16 groups of seven, each sent as one high-bit byte and seven data bytes. That
    // is 128 encoded bytes, plus seven bytes before them, the checksum and the end byte, for 137.
    const Bytes data(112, 0xFF);
    const Bytes packet = BuildDataPacket(0x01, 0, data);
    ASSERT_EQ(packet.size(), 137u);
    EXPECT_EQ(packet[6], 127);  // k - 1
    for (std::size_t group = 0; group < 16; ++group) {
        // With every byte 0xFF, each high-bit byte has all seven bits set and each data byte keeps
        // its low seven.
        EXPECT_EQ(packet[7 + 8 * group], 0x7F) << group;
        for (std::size_t j = 1; j < 8; ++j) EXPECT_EQ(packet[7 + 8 * group + j], 0x7F);
    }
    EXPECT_TRUE(PacketChecksumOk(packet));
    EXPECT_EQ(packet.back(), 0xF7);
}

TEST(DataPacket, OneHighByteEncodesAsFortyThenZero) {
    const Bytes data = {0x80};
    // A short group from this side puts the first data byte's high bit at bit 6, giving 0x40.
    EXPECT_EQ(Encode7Bit(data), (Bytes{0x40, 0x00}));
    const Bytes packet = BuildDataPacket(0x01, 0, data);
    // The count byte is 2 - 1 encoded bytes, and the packet is 7 + 2 + checksum + end byte = 11
    // bytes.
    EXPECT_EQ(packet[6], 1);
    EXPECT_EQ(packet.size(), 11u);
}

TEST(DataPacket, ChecksumIsTheXorOfBytesOneToTheLastEncodedByte) {
    // Packet 0, one data byte 0x41: encoded 0x00 0x41; 7E^01^07^02^01^41 = 3A.
    const Bytes data = {0x41};
    EXPECT_EQ(BuildDataPacket(0x01, 0, data),
              (Bytes{0xF0, 0x7E, 0x01, 0x07, 0x02, 0x00, 0x01, 0x00, 0x41, 0x3A, 0xF7}));
}

TEST(DataPacket, ChecksumCheckCatchesAnyChangedByte) {
    std::mt19937 rng(7);
    const Bytes data = RandomBytes(50, rng);
    const Bytes packet = BuildDataPacket(0x01, 9, data);
    ASSERT_TRUE(PacketChecksumOk(packet));
    // Flips bit 4 in each byte between 0xF0 and 0xF7, the checksum byte included; the XOR check
    // must notice every one.
    for (std::size_t i = 1; i + 1 < packet.size(); ++i) {
        Bytes bad = packet;
        bad[i] ^= 0x10;
        EXPECT_FALSE(PacketChecksumOk(bad)) << i;
    }
    // A frame too short to hold a checksum, and no bytes at all, are both rejected.
    EXPECT_FALSE(PacketChecksumOk(Bytes{0xF0, 0xF7}));
    EXPECT_FALSE(PacketChecksumOk(Bytes{}));
}

TEST(DataPacket, RefusesNoDataAndMoreThanAPacketHolds) {
    // Plain data must be 1 to 112 bytes and already encoded data 1 to 128 bytes. 128 encoded bytes
    // give the same 137-byte packet as 112 plain ones.
    EXPECT_TRUE(BuildDataPacket(1, 0, Bytes{}).empty());
    EXPECT_TRUE(BuildDataPacket(1, 0, Bytes(113, 0)).empty());
    EXPECT_FALSE(BuildDataPacket(1, 0, Bytes(112, 0)).empty());
    EXPECT_TRUE(BuildEncodedDataPacket(1, 0, Bytes{}).empty());
    EXPECT_TRUE(BuildEncodedDataPacket(1, 0, Bytes(129, 0)).empty());
    EXPECT_EQ(BuildEncodedDataPacket(1, 0, Bytes(128, 0)).size(), 137u);
}

TEST(DataPacket, SourceBytesStayUnchanged) {
    const Bytes data = {0x80, 0xFF, 0x01};
    const Bytes copy = data;
    const Bytes first = BuildDataPacket(1, 3, data);
    // The input stays as it was, and a second build from it is identical to the first.
    EXPECT_EQ(data, copy);
    EXPECT_EQ(BuildDataPacket(1, 3, data), first);
}

TEST(PacketNumber, WrapsToZeroAfterOneHundredTwentyEight) {
    std::uint8_t number = 0;
    // 127 steps from 0 reach 127, which is written at byte 5 of the packet.
    for (int i = 0; i < 127; ++i) number = NextPacketNumber(number);
    EXPECT_EQ(number, 127);
    EXPECT_EQ(BuildDataPacket(1, number, Bytes{1})[5], 127);
    number = NextPacketNumber(number);
    // One more step wraps to 0 rather than 128, which would set bit 7.
    EXPECT_EQ(number, 0);
}

TEST(Decode7Bit, TwoByteGroupTakesBitZero) {
    // A group of one data byte takes its high bit from bit 0: 0x05 | 0x80 = 0x85.
    EXPECT_EQ(Decode7Bit(Bytes{0x01, 0x05}), (Bytes{0x85}));
}

TEST(Decode7Bit, FullGroupBitSixBelongsToTheFirstByteOnly) {
    // In a full group bit 6 goes to the first data byte and bit 0 to the seventh.
    EXPECT_EQ(Decode7Bit(Bytes{0x40, 1, 2, 3, 4, 5, 6, 7}), (Bytes{0x81, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Decode7Bit(Bytes{0x01, 1, 2, 3, 4, 5, 6, 7}), (Bytes{1, 2, 3, 4, 5, 6, 0x87}));
}

TEST(Decode7Bit, ShortGroupsFillFromBitZeroUpward) {
    // Three data bytes: the first takes bit 2, the last bit 0.
    EXPECT_EQ(Decode7Bit(Bytes{0x04, 1, 2, 3}), (Bytes{0x81, 2, 3}));
    EXPECT_EQ(Decode7Bit(Bytes{0x01, 1, 2, 3}), (Bytes{1, 2, 0x83}));
    // A lone high-bit byte carries no data.
    EXPECT_EQ(Decode7Bit(Bytes{0x7F}), Bytes{});
    // Data bytes keep only their low seven bits; bit 7 comes from the high-bit byte.
    EXPECT_EQ(Decode7Bit(Bytes{0x00, 0xC5}), (Bytes{0x45}));
}

TEST(Encode7Bit, TheTwoSidesPlaceShortGroupsDifferently) {
    const Bytes one = {0x80};
    // The program's encoder marks a lone byte at bit 6 (0x40) and the module-style encoder at bit
    // 0 (0x01). For three bytes with the first and third high, 0x50 sets bits 6 and 4, while 0x05
    // sets bits 2 and 0.
    EXPECT_EQ(Encode7Bit(one), (Bytes{0x40, 0x00}));
    EXPECT_EQ(Encode7BitModuleStyle(one), (Bytes{0x01, 0x00}));
    const Bytes three = {0x80, 0x00, 0x80};
    EXPECT_EQ(Encode7Bit(three), (Bytes{0x50, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Encode7BitModuleStyle(three), (Bytes{0x05, 0x00, 0x00, 0x00}));
    // The program's own short group, read back by the program's decoder, loses or shifts its
    // high bits: only the module is meant to read it.
    EXPECT_EQ(Decode7Bit(Encode7Bit(one)), (Bytes{0x00}));
    // Three bytes marked at bit 4 are decoded as if the marks began at bit 2, so the third byte's
    // bit is lost.
    EXPECT_EQ(Decode7Bit(Encode7Bit(Bytes{0x00, 0x00, 0x80})), (Bytes{0x00, 0x00, 0x00}));
    // For six bytes the sixth is marked at bit 1, which the decoder gives to the fifth.
    EXPECT_EQ(Decode7Bit(Encode7Bit(Bytes{0, 0, 0, 0, 0, 0x80})), (Bytes{0, 0, 0, 0, 0x80, 0}));
    // Likewise the module's short group read by the module's decoder.
    EXPECT_EQ(Decode7BitModuleStyle(Encode7BitModuleStyle(one)), (Bytes{0x00}));
}

TEST(Encode7Bit, EncodedBytesNeverSetBitSeven) {
    for (std::size_t n : {1u, 6u, 7u, 8u, 112u}) {
        for (const Bytes& encoded :
             {Encode7Bit(Bytes(n, 0xFF)), Encode7BitModuleStyle(Bytes(n, 0xFF))}) {
            // Each group of up to seven bytes adds one high-bit byte: n + ceil(n / 7), written n +
            // (n + 6) / 7. For 8 bytes that is 10.
            EXPECT_EQ(encoded.size(), n + (n + 6) / 7);
            for (std::uint8_t b : encoded) EXPECT_LT(b, 0x80) << n;
        }
    }
}

TEST(Encode7Bit, EachSideDecodesTheOthersPackingForEveryLength) {
    std::mt19937 rng(112);
    for (std::size_t n = 1; n <= kMaxPacketData; ++n) {
        const Bytes data = RandomBytes(n, rng);
        // Every length from 1 to kMaxPacketData, so every short-group size meets both pairings.
        EXPECT_EQ(Decode7Bit(Encode7BitModuleStyle(data)), data) << n;
        EXPECT_EQ(Decode7BitModuleStyle(Encode7Bit(data)), data) << n;
    }
}

TEST(Encode7Bit, FullGroupsRoundTripOnEitherSide) {
    std::mt19937 rng(7);
    for (std::size_t n = 7; n <= kMaxPacketData; n += 7) {
        const Bytes data = RandomBytes(n, rng);
        // Multiples of seven leave no short group, so both encoders agree and the program's own
        // decoder reads its own output back.
        EXPECT_EQ(Encode7Bit(data), Encode7BitModuleStyle(data)) << n;
        EXPECT_EQ(Decode7Bit(Encode7Bit(data)), data) << n;
    }
}

TEST(FileType, TableLooksUpBothWays) {
    // Each table entry is found both by its four-character type and by its number, and the two
    // lookups agree.
    for (const auto& code : kFileTypeCodes) {
        const auto byType = LookUpFileType(code.type);
        ASSERT_TRUE(byType);
        EXPECT_EQ(byType->number, code.number);
        const auto byNumber = LookUpFileType(code.number);
        ASSERT_TRUE(byNumber);
        EXPECT_EQ(byNumber->type, code.type);
    }
    EXPECT_EQ(LookUpFileType(FileType{'B', 'I', 'N', ' '})->extension, ".bin");
    EXPECT_EQ(LookUpFileType(std::uint8_t{5})->extension, ".mac");
    // Types match exactly: a missing trailing space or lower case finds nothing, and so does a
    // number that is not in the table.
    EXPECT_FALSE(LookUpFileType(FileType{'B', 'I', 'N', '\0'}));
    EXPECT_FALSE(LookUpFileType(FileType{'b', 'i', 'n', ' '}));
    EXPECT_FALSE(LookUpFileType(FileType{'W', 'A', 'V', 'E'}));
    EXPECT_FALSE(LookUpFileType(std::uint8_t{6}));
}

TEST(FileType, OutgoingTypeFollowsTheExtensionInUpperCase) {
    struct Case {
        const char* name;
        FileType type;
    } cases[] = {{"Kit001.kit", kTypeBin},
                 {"Ptn001.ptn", kTypeBin},
                 {"Song001.song", kTypeBin},
                 {"Config001.map", kTypeBin},
                 {"*.*", kTypeBin},
                 {"groove.mid", kTypeMidi},
                 {"GROOVE.MID", kTypeMidi},
                 {"a.b.Mid", kTypeMidi},
                 {"notes.txt", kTypeText},
                 {"notes.TxT", kTypeText},
                 {"x.midi", kTypeBin},
                 {"mid", kTypeBin},
                 {"", kTypeBin}};
    // The extension after the last dot decides, in any letter case: mid gives MIDI, txt gives
    // text, and anything else, a name with no dot included, gives BIN.
    for (const auto& c : cases) EXPECT_EQ(OutgoingFileType(c.name), c.type) << c.name;
}

TEST(WireName, IsThePartBeforeTheFirstDot) {
    // WireName keeps what comes before the first dot, the whole name when there is no dot, and
    // nothing when the name starts with a dot.
    EXPECT_EQ(WireName("Kit000.kit"), "Kit000");
    EXPECT_EQ(WireName("*.*"), "*");
    EXPECT_EQ(WireName("a.b.c"), "a");
    EXPECT_EQ(WireName("Kit000"), "Kit000");
    EXPECT_EQ(WireName(".kit"), "");
}

Bytes SampleHeader() { return BuildHeader(0x01, 0x02, kTypeBin, 300, "Kit000"); }
Bytes SampleRequest() { return BuildRequest(0x01, 0x02, kTypeBin, "Kit000"); }
Bytes SamplePacket() {
    // Nine bytes: one full group of seven plus a two-byte short group, with bit 7 set in some of
    // them.
    const Bytes data = {0x80, 0x01, 0xFF, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    return BuildDataPacket(0x01, 5, data);
}

TEST(Classify, SortsEachKindOfMessage) {
    struct Case {
        const char* what;
        Bytes message;
        WireKind kind;
    } cases[] = {
        {"probe echo", BuildProbe(0x01), WireKind::ProbeAnswer},
        {"header", SampleHeader(), WireKind::Header},
        {"data packet", SamplePacket(), WireKind::DataPacket},
        {"request", SampleRequest(), WireKind::Request},
        {"EOF", BuildHandshake(1, kHandshakeEof, 0), WireKind::Handshake},
        {"WAIT", BuildHandshake(1, kHandshakeWait, 0), WireKind::Handshake},
        {"CANCEL", BuildHandshake(1, kHandshakeCancel, 0), WireKind::Handshake},
        {"NAK", BuildHandshake(1, kHandshakeNak, 3), WireKind::Handshake},
        {"ACK", BuildHandshake(1, kHandshakeAck, 3), WireKind::Handshake},
        {"other File Dump", {0xF0, 0x7E, 0x01, 0x07, 0x04, 0x00, 0x00, 0xF7}, WireKind::Ignored},
        {"another maker", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7}, WireKind::Invalid},
        {"other universal", {0xF0, 0x7E, 0x01, 0x06, 0x01, 0xF7}, WireKind::Invalid},
        {"empty", {}, WireKind::Invalid},
        {"no start byte", {0x7E, 0x01, 0x7F, 0x00, 0xF7}, WireKind::Invalid},
        {"no end byte", {0xF0, 0x7E, 0x01, 0x7F, 0x00, 0x00}, WireKind::Invalid},
        {"probe of another device", BuildProbe(0x05), WireKind::Invalid},
    };
    // A File Dump message with an unused sub-kind is Ignored. Other makers' messages, other
    // universal messages and unframed bytes are Invalid, and a probe answer counts only when its
    // device id matches the one passed.
    for (const auto& c : cases) EXPECT_EQ(ClassifyMessage(c.message, 0x01), c.kind) << c.what;
}

TEST(Classify, DeviceIdByteIsNotCompared) {
    // Only probe answers depend on the device id; headers and handshakes are sorted whatever id
    // they carry.
    EXPECT_EQ(ClassifyMessage(BuildHeader(0x33, 0x02, kTypeBin, 1, "X"), 0x01), WireKind::Header);
    EXPECT_EQ(ClassifyMessage(BuildHandshake(0x7F, kHandshakeAck, 0), 0x01), WireKind::Handshake);
}

TEST(Classify, HeaderOfAnUnknownTypeIsAHeaderWithNoTypeNumber) {
    const Bytes header = BuildHeader(0x01, 0x02, FileType{'W', 'A', 'V', 'E'}, 10, "Kit000");
    // The unknown four letters still make a header; only the parsed typeNumber is left empty.
    EXPECT_EQ(ClassifyMessage(header, 0x01), WireKind::Header);
    const auto parsed = ParseHeader(header);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->typeNumber);
}

// Every prefix of each message, closed with 0xF7, is classified without reading past its end;
// a message too short for its kind's fixed fields is invalid, and the parsers agree.
TEST(Classify, TruncatedMessagesOfEveryLength) {
    struct Case {
        const char* what;
        Bytes full;
        WireKind kind;
        std::size_t smallest;  // the shortest closed prefix that still counts as the kind
    } cases[] = {
        {"header", SampleHeader(), WireKind::Header, 15},
        {"request", SampleRequest(), WireKind::Request, 11},
        {"data packet", SamplePacket(), WireKind::DataPacket, 9},
        {"handshake", BuildHandshake(1, kHandshakeAck, 4), WireKind::Handshake, 6},
        {"other File Dump", {0xF0, 0x7E, 0x01, 0x07, 0x04, 0x00, 0xF7}, WireKind::Ignored, 6},
    };
    for (const auto& c : cases) {
        // Cuts at every length and appends 0xF7, so each prefix is a closed frame. The smallest
        // valid size is the fixed fields with nothing after them, for example a header with an
        // empty name at 15 bytes.
        for (std::size_t keep = 0; keep < c.full.size(); ++keep) {
            Bytes message(c.full.begin(), c.full.begin() + static_cast<std::ptrdiff_t>(keep));
            message.push_back(0xF7);
            const WireKind kind = ClassifyMessage(message, 0x01);
            EXPECT_EQ(kind, message.size() >= c.smallest ? c.kind : WireKind::Invalid)
                << c.what << " cut to " << message.size();
            // Each parser accepts exactly the messages that ClassifyMessage sorts into its kind.
            EXPECT_EQ(ParseHeader(message).has_value(), kind == WireKind::Header);
            EXPECT_EQ(ParseRequest(message).has_value(), kind == WireKind::Request);
            EXPECT_EQ(ParseDataPacket(message).has_value(), kind == WireKind::DataPacket);
            EXPECT_EQ(ParseHandshake(message).has_value(), kind == WireKind::Handshake);
            if (kind == WireKind::DataPacket && message != c.full) {
                // A cut packet can still classify as a packet, but its count no longer matches the
                // encoded bytes present.
                EXPECT_FALSE(ParseDataPacket(message)->countOk) << message.size();
            }
            // The bare prefix has lost its end byte.
            const Bytes bare(c.full.begin(), c.full.begin() + static_cast<std::ptrdiff_t>(keep));
            EXPECT_EQ(ClassifyMessage(bare, 0x01), WireKind::Invalid) << c.what << " bare " << keep;
        }
    }
    const Bytes probe = BuildProbe(0x01);
    // Bare probe prefixes shorter than seven bytes never count as a probe answer.
    for (std::size_t keep = 0; keep < 7; ++keep)
        EXPECT_NE(
            ClassifyMessage(Bytes(probe.begin(), probe.begin() + static_cast<std::ptrdiff_t>(keep)),
                            0x01),
            WireKind::ProbeAnswer);
}

TEST(ParseHeader, TakesIdsTypeLengthAndName) {
    const auto header = ParseHeader(BuildHeader(0x03, 0x05, kTypeBin, 2048, "Ptn004"));
    ASSERT_TRUE(header);
    // The second id passed to the builder comes back as the sender and the first as the addressed
    // device; BIN reads back as type number 4.
    EXPECT_EQ(header->senderId, 0x05);
    EXPECT_EQ(header->addressedId, 0x03);
    EXPECT_EQ(header->type, kTypeBin);
    EXPECT_EQ(header->typeNumber, 4);
    EXPECT_EQ(header->length, 2048u);
    EXPECT_EQ(header->name, "Ptn004");
}

TEST(ParseHeader, ListingEndAndEmptyName) {
    // The listing end name reads back as '#', and an empty name is allowed; a request is never
    // taken for a header.
    EXPECT_EQ(ParseHeader(BuildHeader(1, 2, kTypeBin, 0, kListingEndName))->name, "#");
    EXPECT_EQ(ParseHeader(BuildHeader(1, 2, kTypeBin, 0, ""))->name, "");
    EXPECT_FALSE(ParseHeader(SampleRequest()));
}

TEST(ParseRequest, TakesIdsTypeAndName) {
    const auto request = ParseRequest(BuildRequest(0x04, 0x09, kTypeText, "Song002"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->senderId, 0x09);
    EXPECT_EQ(request->addressedId, 0x04);
    EXPECT_EQ(request->type, kTypeText);
    // The text type reads back as number 3.
    EXPECT_EQ(request->typeNumber, 3);
    EXPECT_EQ(request->name, "Song002");
    EXPECT_FALSE(ParseRequest(SampleHeader()));
}

TEST(ParseDataPacket, ModulePacketDecodesToTheFileBytes) {
    std::mt19937 rng(5);
    const Bytes data = RandomBytes(100, rng);
    // Module-style packing, as the module would send it; the program's own decoder must read it
    // back.
    const Bytes packet = BuildEncodedDataPacket(0x01, 77, Encode7BitModuleStyle(data));
    const auto parsed = ParseDataPacket(packet);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->packetNumber, 77);
    // 100 bytes make 14 full groups and one two-byte group: 100 + 15 = 115 encoded bytes, stored
    // as count 114.
    EXPECT_EQ(parsed->byteCount, 100 + 15 - 1);
    EXPECT_TRUE(parsed->ok());
    EXPECT_EQ(Decode7Bit(parsed->encoded), data);
}

TEST(ParseDataPacket, ChecksumAndCountMismatchesAreBadNotFatal) {
    Bytes wrongSum = SamplePacket();
    // Flips the checksum byte just before 0xF7. The packet is still returned, with the fault shown
    // in its flags.
    wrongSum[wrongSum.size() - 2] ^= 0x01;
    auto parsed = ParseDataPacket(wrongSum);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->countOk);
    EXPECT_FALSE(parsed->checksumOk);
    EXPECT_FALSE(parsed->ok());

    // The count announces 6 encoded bytes, 3 are present; the checksum itself is right.
    Bytes shortOne = {0xF0, 0x7E, 0x01, 0x07, 0x02, 0x00, 0x05, 0x01, 0x02, 0x03};
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < shortOne.size(); ++i) sum ^= shortOne[i];
    shortOne.push_back(sum);
    shortOne.push_back(0xF7);
    parsed = ParseDataPacket(shortOne);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->checksumOk);
    EXPECT_FALSE(parsed->countOk);
    EXPECT_EQ(parsed->encoded.size(), 3u);

    // A count beyond 128 encoded bytes is bad even when the bytes are there.
    Bytes huge = {0xF0, 0x7E, 0x01, 0x07, 0x02, 0x00, 0x80};
    // Count byte 0x80 announces 129 encoded bytes and 129 are present, but a packet may hold at
    // most 128.
    huge.resize(huge.size() + 129, 0x00);
    sum = 0;
    for (std::size_t i = 1; i < huge.size(); ++i) sum ^= huge[i];
    huge.push_back(sum);
    huge.push_back(0xF7);
    parsed = ParseDataPacket(huge);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->checksumOk);
    EXPECT_FALSE(parsed->countOk);
}

TEST(ParseHandshake, TakesCodeAndPacketNumber) {
    // The code comes from byte 3 and the packet number from byte 4.
    const auto nak = ParseHandshake(BuildHandshake(0x01, kHandshakeNak, 42));
    ASSERT_TRUE(nak);
    EXPECT_EQ(nak->code, kHandshakeNak);
    EXPECT_EQ(nak->packetNumber, 42);
    // Trailing bytes before the end byte are not looked at.
    const auto ack = ParseHandshake(Bytes{0xF0, 0x7E, 0x01, 0x7F, 0x00, 0x11, 0xF7});
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->code, kHandshakeAck);
}

}  // namespace
}  // namespace veldo
