/*
 * Reads and writes the .kit image with ByteReader and ByteWriter. SerializeKit lays out the
 * 24-byte header and one 30-byte entry per pad, and ParseKit reads back from the same offsets: the
 * count at 10, the big-endian kit volume at 12, the name at 16, and in an entry the voice at 10
 * and each parameter one byte past its tag, at 17 to 29. LoadKit and SaveKit wrap these with
 * whole-file reading and atomic writing, and LoadKit touches the caller's kit only after a parse
 * succeeds.
 */
#include "kit/KitFile.h"

#include <limits>
#include <string_view>

#include "common/FileIo.h"
#include "common/Messages.h"

namespace veldo {

namespace {

constexpr std::string_view kKitMark = "KITH";
constexpr std::string_view kPadMark = "KITI";
// Written after each mark, in the header and in every entry alike.
constexpr std::uint32_t kHeaderTail = 16;  // header bytes after the first eight
constexpr std::size_t kNameSize = 8;

// Tags in front of each parameter byte of an entry, as the module expects them.
constexpr std::uint8_t kTagVolume = 0x07;
constexpr std::uint8_t kTagPitch = 0x79;
constexpr std::uint8_t kTagPan = 0x0A;
constexpr std::uint8_t kTagDecay = 0x4B;
constexpr std::uint8_t kTagReverb = 0x5B;
constexpr std::uint8_t kTagRepeat = 0xFE;
constexpr std::uint8_t kTagExclusive = 0xFD;

KitParseResult Refuse(const std::string& fileName) {
    return {Status::Fail(msg::kIncorrectFormatFile, fileName), Kit{}};
}

// The 8 name bytes up to the first zero byte, without the padding spaces.
std::string ReadName(const ByteReader& r) {
    std::string name = r.text(16, kNameSize);
    const auto zero = name.find('\0');
    if (zero != std::string::npos) name.resize(zero);
    // For a stored "ROCK" with four padding spaces this keeps 4 bytes; for eight spaces
    // find_last_not_of gives npos and the name becomes empty.
    const auto last = name.find_last_not_of(' ');
    name.resize(last == std::string::npos ? 0 : last + 1);
    return name;
}

}  // namespace

bool IsKitFile(const std::string& path) {
    // Only the mark is read; the file may be anything the user picked.
    return FileStartsWith(path, kKitMark);
}

KitParseResult ParseKit(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    const ByteReader r(bytes);
    if (!r.startsWith(kKitMark)) return Refuse(fileName);
    const std::size_t count = r.u16le(10);
    // The whole announced size must be present before any entry is read: a count of 2 needs 24 + 2
    // * 30 = 84 bytes, and a shorter image is refused, so every read below stays inside the image.
    if (!r.has(0, kKitHeaderSize + kKitEntrySize * count)) return Refuse(fileName);

    KitParseResult result{Status::Ok(), Kit{}};
    Kit& kit = result.kit;
    kit.volume = r.u16be(12);
    kit.name = ReadName(r);
    kit.pads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kKitHeaderSize + kKitEntrySize * i;
        KitPad pad;
        pad.voice = r.u16le(at + 10);
        pad.volume = r.u8(at + 17);
        pad.pitch = r.u8(at + 19);
        pad.pan = r.u8(at + 21);
        pad.decay = r.u8(at + 23);
        pad.reverb = r.u8(at + 25);
        pad.repeat = r.u8(at + 27);
        pad.exclusive = r.u8(at + 29);
        kit.pads.push_back(pad);
    }
    return result;
}

Bytes SerializeKit(const Kit& kit) {
    ByteWriter w;
    w.ascii(kKitMark);
    w.u32le(kHeaderTail);
    w.u8(0);  // checksum, stored below
    w.u8(0);
    w.u16le(static_cast<std::uint16_t>(kit.pads.size()));
    w.u16be(kit.volume);
    w.u16le(0);
    w.padded(kit.name, kNameSize);

    for (const KitPad& pad : kit.pads) {
        w.ascii(kPadMark);
        w.u32le(kHeaderTail);
        w.u16le(0);
        w.u16le(pad.voice);
        // Entry bytes 12 to 15 are fixed and ParseKit skips them.
        w.u8(0x00);
        w.u8(0x04);
        w.u16le(0);
        w.u8(kTagVolume);
        w.u8(pad.volume);
        w.u8(kTagPitch);
        w.u8(pad.pitch);
        w.u8(kTagPan);
        w.u8(pad.pan);
        w.u8(kTagDecay);
        w.u8(pad.decay);
        w.u8(kTagReverb);
        w.u8(pad.reverb);
        w.u8(kTagRepeat);
        w.u8(pad.repeat);
        w.u8(kTagExclusive);
        w.u8(pad.exclusive);
    }

    Bytes image = w.take();
    // Called only after every entry is appended, so the checksum is stored over the finished
    // image.
    StoreChunkChecksum(image, kKitHeaderSize);
    return image;
}

Status LoadKit(const std::string& path, Kit& kit) {
    // A folder opens like a file but fails on the first read; it is refused before reading.
    const auto data = ReadWholeFile(path);
    if (!data) return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(path));
    KitParseResult parsed = ParseKit(*data, FileNameOf(path));
    // A refused image leaves `kit` untouched, and its message already names the file.
    if (!parsed.status) return parsed.status;
    kit = std::move(parsed.kit);
    kit.path = path;
    return Status::Ok();
}

Status SaveKit(const Kit& kit, const std::string& path) {
    // The count field holds 16 bits, so more than 65535 pads could not be announced; an empty kit
    // is refused too, and nothing is written in either case.
    if (kit.pads.empty() || kit.pads.size() > std::numeric_limits<std::uint16_t>::max())
        return Status::Fail();
    if (!WriteFileAtomic(path, SerializeKit(kit))) return Status::Fail();
    return Status::Ok();
}

}  // namespace veldo
