/*
 * Builds and parses the SysEx messages of the file transfer: the probe and its echo, handshakes,
 * requests, file headers and data packets. ClassifyMessage and the Parse functions check the kind
 * and the minimum size through UniversalKind before they index into a message. Data travels 7-bit
 * encoded, in groups of up to seven bytes led by a byte that collects their bit 7, with two ways
 * of placing those bits. Data packets close with an XOR checksum.
 */
#include "midi/FileDumpMessages.h"

#include <algorithm>

namespace veldo {

namespace {

constexpr std::array<std::uint8_t, 5> kProbeBytes = {0x2B, 0x20, 0x00, 0x0A, 0x01};

// The smallest message of each kind: its fixed fields and the end byte.
constexpr std::size_t kHandshakeSize = 6;
constexpr std::size_t kRequestFixedSize = 11;
constexpr std::size_t kHeaderFixedSize = 15;
constexpr std::size_t kDataPacketFixedSize = 9;  // bytes 0-6, checksum, end
constexpr std::size_t kFileDumpMinSize = 6;      // bytes 0-4 and the end byte

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::uint8_t Low7(std::uint8_t b) { return static_cast<std::uint8_t>(b & 0x7F); }

std::uint8_t XorOf(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x = static_cast<std::uint8_t>(x ^ b);
    return x;
}

// Where byte j (1-based) of a group of `size` data bytes keeps its bit 7 in the high-bit byte.
using BitPosition = int (*)(std::size_t j, std::size_t size);
// Fills from bit 6 downward whatever the group's size: byte 1 goes to bit 6, byte 7 to bit 0, and
// byte 3 of a three-byte group to bit 4.
int FromBitSix(std::size_t j, std::size_t) { return 7 - static_cast<int>(j); }
// The group's last byte always lands on bit 0. In a three-byte group, byte 1 goes to bit 2 and
// byte 3 to bit 0, while a full group of seven places its bits just as FromBitSix does.
int EndingAtBitZero(std::size_t j, std::size_t size) { return static_cast<int>(size - j); }

Bytes Encode(std::span<const std::uint8_t> data, BitPosition position) {
    Bytes out;
    // One high-bit byte per started group of seven, so 10 data bytes need 10 + 2 = 12 bytes.
    out.reserve(data.size() + (data.size() + 6) / 7);
    for (std::size_t start = 0; start < data.size(); start += 7) {
        const std::size_t size = std::min<std::size_t>(7, data.size() - start);
        std::uint8_t high = 0;
        for (std::size_t j = 1; j <= size; ++j)
            if (data[start + j - 1] & 0x80)
                high = static_cast<std::uint8_t>(high | (1u << position(j, size)));
        // The high-bit byte leads its group. For {0x80, 0x01, 0xFF} it is 0x50 with FromBitSix
        // (bits 6 and 4) and 0x05 with EndingAtBitZero (bits 2 and 0); the data bytes follow as
        // 0x00, 0x01, 0x7F.
        out.push_back(high);
        for (std::size_t j = 0; j < size; ++j) out.push_back(Low7(data[start + j]));
    }
    return out;
}

Bytes Decode(std::span<const std::uint8_t> encoded, BitPosition position) {
    Bytes out;
    out.reserve(encoded.size());
    for (std::size_t start = 0; start < encoded.size(); start += 8) {
        // A group is the high-bit byte plus up to seven data bytes, so the bit positions are
        // computed from m - 1. A last group holding only its high-bit byte adds nothing.
        const std::size_t m = std::min<std::size_t>(8, encoded.size() - start);
        const std::uint8_t high = encoded[start];
        for (std::size_t j = 1; j < m; ++j) {
            const std::uint8_t bit = (high >> position(j, m - 1)) & 1;
            out.push_back(static_cast<std::uint8_t>(Low7(encoded[start + j]) | (bit << 7)));
        }
    }
    return out;
}

void AppendType(Bytes& out, const FileType& type) {
    for (char c : type) out.push_back(static_cast<std::uint8_t>(c));
}

void AppendName(Bytes& out, std::string_view name) {
    for (char c : name) out.push_back(static_cast<std::uint8_t>(c));
}

FileType TypeAt(std::span<const std::uint8_t> message, std::size_t offset) {
    FileType type{};
    for (std::size_t i = 0; i < type.size(); ++i) type[i] = static_cast<char>(message[offset + i]);
    return type;
}

// The text from `offset` up to the byte before the end byte.
std::string NameFrom(std::span<const std::uint8_t> message, std::size_t offset) {
    // UniversalKind's minimum sizes keep `offset` before the end byte for header names (14) and
    // request names (10). A message that ends right after the fixed fields gives an empty name.
    return std::string(message.begin() + static_cast<std::ptrdiff_t>(offset), message.end() - 1);
}

std::optional<std::uint8_t> TypeNumberOf(const FileType& type) {
    if (auto code = LookUpFileType(type)) return code->number;
    return std::nullopt;
}

// The classification after the probe test.
WireKind UniversalKind(std::span<const std::uint8_t> m) {
    // A universal message must open with the SysEx start and the universal non-real-time byte, and
    // close with the end byte, before its kind byte is read.
    if (m.size() < 2 || m[0] != kSysExStart || m[1] != kUniversalNonRealTime ||
        m.back() != kSysExEnd)
        return WireKind::Invalid;
    // Byte 3 has to come before the end byte to mean anything.
    if (m.size() < 5) return WireKind::Invalid;
    const std::uint8_t kind = m[3];
    if (kind == kFileDumpId) {
        // Byte 4 names the file-dump message only when it is not itself the end byte, hence at
        // least six bytes. Each kind then needs its full fixed size, and an unknown sub-ID counts
        // as Ignored rather than Invalid.
        if (m.size() < kFileDumpMinSize) return WireKind::Invalid;
        switch (m[4]) {
            case kFileDumpHeaderId:
                return m.size() >= kHeaderFixedSize ? WireKind::Header : WireKind::Invalid;
            case kFileDumpDataPacketId:
                return m.size() >= kDataPacketFixedSize ? WireKind::DataPacket : WireKind::Invalid;
            case kFileDumpRequestId:
                return m.size() >= kRequestFixedSize ? WireKind::Request : WireKind::Invalid;
            default:
                return WireKind::Ignored;
        }
    }
    if (IsHandshakeCode(kind))
        return m.size() >= kHandshakeSize ? WireKind::Handshake : WireKind::Invalid;
    return WireKind::Invalid;
}

}  // namespace

std::optional<FileTypeCode> LookUpFileType(const FileType& type) {
    for (const auto& code : kFileTypeCodes)
        if (code.type == type) return code;
    return std::nullopt;
}

std::optional<FileTypeCode> LookUpFileType(std::uint8_t number) {
    for (const auto& code : kFileTypeCodes)
        if (code.number == number) return code;
    return std::nullopt;
}

FileType OutgoingFileType(std::string_view localName) {
    // Only the text after the last dot counts, upper-cased in ASCII: "Song.mid" gives kTypeMidi,
    // "notes.TXT" gives kTypeText, and "beat" or "drums.kit" gives kTypeBin.
    const std::size_t dot = localName.rfind('.');
    std::string extension;
    if (dot != std::string_view::npos)
        for (char c : localName.substr(dot + 1)) extension.push_back(Upper(c));
    if (extension == "MID") return kTypeMidi;
    if (extension == "TXT") return kTypeText;
    return kTypeBin;
}

// Cuts at the first dot, so "drums.v2.kit" goes out as "drums". A name without a dot goes out
// whole, since substr(0, npos) keeps everything.
std::string WireName(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

Bytes Encode7Bit(std::span<const std::uint8_t> data) { return Encode(data, FromBitSix); }
Bytes Decode7Bit(std::span<const std::uint8_t> encoded) { return Decode(encoded, EndingAtBitZero); }
Bytes Encode7BitModuleStyle(std::span<const std::uint8_t> data) {
    return Encode(data, EndingAtBitZero);
}
Bytes Decode7BitModuleStyle(std::span<const std::uint8_t> encoded) {
    return Decode(encoded, FromBitSix);
}

Bytes BuildHandshake(std::uint8_t deviceId, std::uint8_t code, std::uint8_t packet) {
    if (!IsHandshakeCode(code)) return {};
    return {kSysExStart, kUniversalNonRealTime, deviceId, code, packet, kSysExEnd};
}

Bytes BuildProbe(std::uint8_t deviceId) {
    // The device ID sits at byte 4, between the probe's fixed bytes, which is the layout
    // ClassifyMessage matches for ProbeAnswer.
    return {kSysExStart, kProbeBytes[0], kProbeBytes[1], kProbeBytes[2],
            deviceId,    kProbeBytes[3], kProbeBytes[4], kSysExEnd};
}

Bytes BuildRequest(std::uint8_t deviceId, std::uint8_t ownId, const FileType& type,
                   std::string_view wireName) {
    Bytes out = {kSysExStart, kUniversalNonRealTime, deviceId,
                 kFileDumpId, kFileDumpRequestId,    ownId};
    AppendType(out, type);
    AppendName(out, wireName);
    out.push_back(kSysExEnd);
    return out;
}

Bytes BuildHeader(std::uint8_t deviceId, std::uint8_t ownId, const FileType& type,
                  std::uint32_t length, std::string_view wireName) {
    Bytes out = {kSysExStart, kUniversalNonRealTime, deviceId,
                 kFileDumpId, kFileDumpHeaderId,     ownId};
    AppendType(out, type);
    // The length goes out as four 7-bit groups, lowest first: 300 = 2 * 128 + 44 gives 44, 2, 0,
    // 0, and ParseHeader sums these back to 300.
    for (int shift = 0; shift < 28; shift += 7)
        out.push_back(static_cast<std::uint8_t>((length >> shift) & 0x7F));
    AppendName(out, wireName);
    out.push_back(kSysExEnd);
    return out;
}

Bytes BuildDataPacket(std::uint8_t deviceId, std::uint8_t packetNumber,
                      std::span<const std::uint8_t> data) {
    if (data.empty() || data.size() > kMaxPacketData) return {};
    return BuildEncodedDataPacket(deviceId, packetNumber, Encode7Bit(data));
}

Bytes BuildEncodedDataPacket(std::uint8_t deviceId, std::uint8_t packetNumber,
                             std::span<const std::uint8_t> encoded) {
    if (encoded.empty() || encoded.size() > kMaxPacketEncoded) return {};
    Bytes out = {kSysExStart,
                 kUniversalNonRealTime,
                 deviceId,
                 kFileDumpId,
                 kFileDumpDataPacketId,
                 packetNumber,
                 static_cast<std::uint8_t>(encoded.size() - 1)};
    out.insert(out.end(), encoded.begin(), encoded.end());
    // The XOR runs from byte 1 through the last encoded byte, leaving out the start byte;
    // PacketChecksumOk recomputes it over the same span.
    out.push_back(XorOf(std::span<const std::uint8_t>(out).subspan(1)));
    out.push_back(kSysExEnd);
    return out;
}

bool PacketChecksumOk(std::span<const std::uint8_t> message) {
    // The start, checksum and end bytes must be present. With exactly three bytes the span is
    // empty, so the checksum byte must be zero.
    if (message.size() < 3) return false;
    const std::size_t n = message.size();
    return XorOf(message.subspan(1, n - 3)) == message[n - 2];
}

WireKind ClassifyMessage(std::span<const std::uint8_t> message, std::uint8_t deviceId) {
    // Tested before the universal checks: bytes 1 to 6 must match the probe as BuildProbe lays it
    // out, with this device's ID at byte 4.
    if (message.size() >= 7 && message[1] == kProbeBytes[0] && message[2] == kProbeBytes[1] &&
        message[3] == kProbeBytes[2] && message[4] == deviceId && message[5] == kProbeBytes[3] &&
        message[6] == kProbeBytes[4])
        return WireKind::ProbeAnswer;
    return UniversalKind(message);
}

std::optional<ParsedHeader> ParseHeader(std::span<const std::uint8_t> message) {
    if (UniversalKind(message) != WireKind::Header) return std::nullopt;
    ParsedHeader header;
    header.senderId = message[5];
    header.addressedId = message[2];
    header.type = TypeAt(message, 6);
    header.typeNumber = TypeNumberOf(header.type);
    header.length = static_cast<std::uint32_t>(message[10]) +
                    static_cast<std::uint32_t>(message[11]) * 128u +
                    static_cast<std::uint32_t>(message[12]) * 16384u +
                    static_cast<std::uint32_t>(message[13]) * 2097152u;
    header.name = NameFrom(message, 14);
    return header;
}

std::optional<ParsedRequest> ParseRequest(std::span<const std::uint8_t> message) {
    if (UniversalKind(message) != WireKind::Request) return std::nullopt;
    ParsedRequest request;
    request.senderId = message[5];
    request.addressedId = message[2];
    request.type = TypeAt(message, 6);
    request.typeNumber = TypeNumberOf(request.type);
    request.name = NameFrom(message, 10);
    return request;
}

std::optional<ParsedDataPacket> ParseDataPacket(std::span<const std::uint8_t> message) {
    if (UniversalKind(message) != WireKind::DataPacket) return std::nullopt;
    ParsedDataPacket packet;
    packet.packetNumber = message[5];
    packet.byteCount = message[6];
    // Everything between the count and the checksum, whatever the count says.
    packet.encoded = message.subspan(7, message.size() - kDataPacketFixedSize);
    // The count must fit under kMaxPacketEncoded and must agree with the bytes actually present. A
    // packet that fails either test is still returned, marked in countOk, just as a checksum
    // failure is only marked in checksumOk.
    packet.countOk = packet.byteCount < kMaxPacketEncoded &&
                     packet.encoded.size() == static_cast<std::size_t>(packet.byteCount) + 1;
    packet.checksumOk = PacketChecksumOk(message);
    return packet;
}

std::optional<ParsedHandshake> ParseHandshake(std::span<const std::uint8_t> message) {
    if (UniversalKind(message) != WireKind::Handshake) return std::nullopt;
    // Byte 3 is the handshake code and byte 4 the packet number, as BuildHandshake places them.
    return ParsedHandshake{message[3], message[4]};
}

}  // namespace veldo
