#pragma once
// The File Dump messages exchanged with the module, byte by byte: builders that return complete
// SysEx messages (0xF0 .. 0xF7), the 7-bit packing of file data in both of the module's
// styles, the packet checksum, and the classification and parsing of received messages.
// Nothing here sends, receives or touches a file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/Bytes.h"

namespace veldo {

inline constexpr std::uint8_t kSysExStart = 0xF0;
inline constexpr std::uint8_t kSysExEnd = 0xF7;
inline constexpr std::uint8_t kUniversalNonRealTime = 0x7E;
inline constexpr std::uint8_t kFileDumpId = 0x07;

// Byte 4 of a File Dump message.
inline constexpr std::uint8_t kFileDumpHeaderId = 0x01;
inline constexpr std::uint8_t kFileDumpDataPacketId = 0x02;
inline constexpr std::uint8_t kFileDumpRequestId = 0x03;

// Byte 3 of a handshake.
inline constexpr std::uint8_t kHandshakeEof = 0x7B;
inline constexpr std::uint8_t kHandshakeWait = 0x7C;
inline constexpr std::uint8_t kHandshakeCancel = 0x7D;
inline constexpr std::uint8_t kHandshakeNak = 0x7E;
inline constexpr std::uint8_t kHandshakeAck = 0x7F;

inline constexpr bool IsHandshakeCode(std::uint8_t code) {
    return code >= kHandshakeEof && code <= kHandshakeAck;
}

// Addressing bytes before anything has been received from the module.
inline constexpr std::uint8_t kInitialDeviceId = 1;
inline constexpr std::uint8_t kInitialOwnId = 2;

// A data packet carries at most 112 file bytes, packed into at most 128 encoded bytes.
inline constexpr std::size_t kMaxPacketData = 112;
inline constexpr std::size_t kMaxPacketEncoded = 128;

// Packet numbers count modulo 128.
inline constexpr std::uint8_t NextPacketNumber(std::uint8_t number) {
    return static_cast<std::uint8_t>((number + 1) % 128);
}

// The listing asks for this local-style name; its wire name is "*". The module ends its
// listing with a header named "#" and sends names starting with '*' that are not files.
inline constexpr std::string_view kListingRequestName = "*.*";
inline constexpr std::string_view kListingEndName = "#";

// The four-character type field of headers and requests.
using FileType = std::array<char, 4>;

inline constexpr FileType kTypeMidi = {'M', 'I', 'D', 'I'};
inline constexpr FileType kTypeText = {'T', 'E', 'X', 'T'};
inline constexpr FileType kTypeBin = {'B', 'I', 'N', ' '};

struct FileTypeCode {
    FileType type;
    std::uint8_t number;
    // Used for a received file when its name says nothing better.
    std::string_view extension;
};

inline constexpr std::array<FileTypeCode, 6> kFileTypeCodes = {{
    {{'M', 'I', 'D', 'I'}, 0, ".mid"},
    {{'M', 'I', 'E', 'X'}, 1, ".mex"},
    {{'E', 'S', 'E', 'Q'}, 2, ".eqs"},
    {{'T', 'E', 'X', 'T'}, 3, ".txt"},
    {{'B', 'I', 'N', ' '}, 4, ".bin"},
    {{'M', 'A', 'C', ' '}, 5, ".mac"},
}};

// Any four bytes outside the table are an invalid type.
std::optional<FileTypeCode> LookUpFileType(const FileType& type);
std::optional<FileTypeCode> LookUpFileType(std::uint8_t number);

// The type announced for a local file: its extension (after the last '.') compared in upper
// case, "MID" -> "MIDI", "TXT" -> "TEXT", anything else (the module's own kinds and the
// listing wildcard) "BIN ".
FileType OutgoingFileType(std::string_view localName);

// The name on the wire: the part of the name before its first '.'.
std::string WireName(std::string_view name);

// 7-bit packing. Each group of up to 7 bytes becomes one high-bit byte followed by the bytes
// with bit 7 cleared. A full group always puts the first byte's bit 7 at bit 6 down to the
// seventh's at bit 0. The two sides differ in a short last group of r bytes:
// - the program (Encode7Bit) keeps the positions from bit 6 downward, low bits 0;
// - the module puts them from bit 0 upward, so the group's last byte takes bit 0
//   (byte j of r at bit r - j).
// Each side's decoder reads the other side's packing, so the program decodes the module's
// style (Decode7Bit) and the module decodes the program's (Decode7BitModuleStyle).
Bytes Encode7Bit(std::span<const std::uint8_t> data);
Bytes Decode7Bit(std::span<const std::uint8_t> encoded);
Bytes Encode7BitModuleStyle(std::span<const std::uint8_t> data);
Bytes Decode7BitModuleStyle(std::span<const std::uint8_t> encoded);

// Builders: each returns one complete message.

// Empty for a code outside 0x7B-0x7F. The packet byte is the number for NAK and ACK, 0 for
// the others.
Bytes BuildHandshake(std::uint8_t deviceId, std::uint8_t code, std::uint8_t packet);
// The module echoes it unchanged.
Bytes BuildProbe(std::uint8_t deviceId);
Bytes BuildRequest(std::uint8_t deviceId, std::uint8_t ownId, const FileType& type,
                   std::string_view wireName);
// The length goes out as four 7-bit groups, least significant first (28 bits).
Bytes BuildHeader(std::uint8_t deviceId, std::uint8_t ownId, const FileType& type,
                  std::uint32_t length, std::string_view wireName);
// Packs 1 to 112 file bytes the program's way; empty for any other count.
Bytes BuildDataPacket(std::uint8_t deviceId, std::uint8_t packetNumber,
                      std::span<const std::uint8_t> data);
// A data packet around bytes already packed (1 to 128 of them; empty otherwise), for a sender
// that packs its own way.
Bytes BuildEncodedDataPacket(std::uint8_t deviceId, std::uint8_t packetNumber,
                             std::span<const std::uint8_t> encoded);

// True when the exclusive OR of bytes 1 .. length-3 equals the byte before the end byte.
bool PacketChecksumOk(std::span<const std::uint8_t> message);

enum class WireKind {
    ProbeAnswer,
    Invalid,
    Header,
    DataPacket,
    Request,
    Handshake,
    // A File Dump message of another kind; it gets no answer.
    Ignored,
};

// Sorts a complete received message. The probe's echo is recognised first (it is not a
// universal message); then anything not framed as 0xF0 0x7E .. 0xF7 is invalid. A message too
// short to hold the fixed fields of its kind is invalid too, so no parser reads past its end.
// The device id byte is not compared: the program answers every module on the cable.
WireKind ClassifyMessage(std::span<const std::uint8_t> message, std::uint8_t deviceId);

struct ParsedHeader {
    std::uint8_t senderId = 0;     // byte 5: becomes the device id we write
    std::uint8_t addressedId = 0;  // byte 2: becomes our own id
    FileType type{};
    std::optional<std::uint8_t> typeNumber;  // empty for a type outside the table
    std::uint32_t length = 0;
    std::string name;
};

struct ParsedRequest {
    std::uint8_t senderId = 0;
    std::uint8_t addressedId = 0;
    FileType type{};
    std::optional<std::uint8_t> typeNumber;
    std::string name;
};

struct ParsedDataPacket {
    std::uint8_t packetNumber = 0;
    std::uint8_t byteCount = 0;  // the announced count of encoded bytes, less one
    // The encoded bytes actually present (bytes 7 .. length-3); a view into the message.
    std::span<const std::uint8_t> encoded;
    bool countOk = false;  // the count matches the bytes present and stays within 128
    bool checksumOk = false;
    bool ok() const { return countOk && checksumOk; }
};

struct ParsedHandshake {
    std::uint8_t code = 0;
    std::uint8_t packetNumber = 0;
};

// Each is empty unless the message classifies as that kind.
std::optional<ParsedHeader> ParseHeader(std::span<const std::uint8_t> message);
std::optional<ParsedRequest> ParseRequest(std::span<const std::uint8_t> message);
std::optional<ParsedDataPacket> ParseDataPacket(std::span<const std::uint8_t> message);
std::optional<ParsedHandshake> ParseHandshake(std::span<const std::uint8_t> message);

}  // namespace veldo
