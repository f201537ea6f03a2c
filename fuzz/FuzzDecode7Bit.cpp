// The 7-bit packing of file data: both decoders on any bytes, each side's encoder against the
// other side's decoder, and the data packet parser on any message.
//
// Input: the first byte picks the decoder and the packet's framing; the rest is the data.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "midi/FileDumpMessages.h"

using namespace veldo;

namespace {

// Encoded bytes of n data bytes: one high-bit byte per group of up to 7.
std::size_t EncodedSize(std::size_t n) { return n + (n + 6) / 7; }

// What a decoder gives for `m` encoded bytes: every group's bytes after its high-bit byte.
std::size_t DecodedSize(std::size_t m) { return m - (m + 7) / 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> body(data + 1, size - 1);

    // Any bytes, as a packet's payload arrives: each decoder reads them without reading past
    // the end.
    const Bytes decoded = Decode7Bit(body);
    const Bytes decodedModule = Decode7BitModuleStyle(body);
    VELDO_FUZZ_CHECK(decoded.size() == DecodedSize(body.size()));
    VELDO_FUZZ_CHECK(decodedModule.size() == decoded.size());

    // Each side reads the other side's packing back unchanged, whatever the length.
    const Bytes fromModule = Encode7BitModuleStyle(body);
    const Bytes fromProgram = Encode7Bit(body);
    VELDO_FUZZ_CHECK(fromModule.size() == EncodedSize(body.size()));
    VELDO_FUZZ_CHECK(fromProgram.size() == EncodedSize(body.size()));
    for (std::uint8_t b : fromModule) VELDO_FUZZ_CHECK(b < 0x80);
    for (std::uint8_t b : fromProgram) VELDO_FUZZ_CHECK(b < 0x80);
    VELDO_FUZZ_CHECK(Decode7Bit(fromModule) == Bytes(body.begin(), body.end()));
    VELDO_FUZZ_CHECK(Decode7BitModuleStyle(fromProgram) == Bytes(body.begin(), body.end()));

    // The same bytes framed as a message: the parser reads only what is there.
    Bytes message = (mode & 1) ? Bytes{kSysExStart,
                                       kUniversalNonRealTime,
                                       0x02,
                                       kFileDumpId,
                                       kFileDumpDataPacketId,
                                       static_cast<std::uint8_t>(mode >> 1),
                                       static_cast<std::uint8_t>(body.size() - 1)}
                               : Bytes{};
    message.insert(message.end(), body.begin(), body.end());
    if (mode & 1) message.push_back(kSysExEnd);
    if (const auto packet = ParseDataPacket(message)) {
        VELDO_FUZZ_CHECK(packet->encoded.size() + 9 == message.size());
        if (packet->ok()) {
            VELDO_FUZZ_CHECK(packet->encoded.size() <= kMaxPacketEncoded);
            VELDO_FUZZ_CHECK(Decode7Bit(packet->encoded).size() <= kMaxPacketData);
        }
    }
    (void)PacketChecksumOk(message);
    (void)ClassifyMessage(message, 1);
    return 0;
}
