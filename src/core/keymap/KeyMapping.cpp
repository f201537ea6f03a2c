/*
 * Builds, writes and reads the .map image: SerializeKeyMapping lays out a fixed 32-byte header
 * followed by two-byte entries, and ReadKeyMapping takes back the name and the entries from the
 * same offsets. The Check functions hold the rules the editor applies before a save, and
 * IsKeyMapFile tests only the leading mark.
 */
#include "keymap/KeyMapping.h"

#include <array>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Pads.h"
#include "common/Text.h"

namespace veldo {

namespace {

constexpr std::string_view kMapMark = "NMPH";
constexpr std::string_view kEntriesMark = "NMP ";
// The written layout: mark at 0-3, this value at 4-7, checksum byte 8, zero byte 9, row count
// 10-11, four zero bytes 12-15, name 16-23, "NMP " 24-27, entry length 28-31, entries from 32.
constexpr std::uint32_t kHeaderTail = 16;  // header bytes after the first eight
constexpr std::size_t kChecksumFrom = 24;
constexpr std::size_t kNameSize = 8;

constexpr std::array<int, kPadCount> kDefaultNotes = {49, 48, 45, 43, 51, 27, 42, 46,
                                                      28, 57, 29, 30, 35, 44, 39};

}  // namespace

KeyMapping DefaultKeyMapping() {
    KeyMapping mapping;
    mapping.rows.reserve(kPadCount);
    for (std::size_t i = 0; i < kPadCount; ++i)
        mapping.rows.push_back({std::string(kPadNames[i]), kDefaultNotes[i]});
    return mapping;
}

bool IsKeyMapFile(const std::string& path) {
    // Only the mark is read; the file may be anything the user picked.
    return FileStartsWith(path, kMapMark);
}

Bytes SerializeKeyMapping(const KeyMapping& mapping) {
    const auto count = static_cast<std::uint16_t>(mapping.rows.size());
    ByteWriter w;
    w.ascii(kMapMark);
    w.u32le(kHeaderTail);
    w.u8(0);  // checksum, stored below
    w.u8(0);
    w.u16le(count);
    w.u32le(0);
    w.padded(mapping.name, kNameSize);
    w.ascii(kEntriesMark);
    // Example: 15 rows give a count of 15, an entry length of 30 and, when every row has a note, a
    // 62-byte image.
    w.u32le(2u * count);
    for (std::size_t i = 0; i < mapping.rows.size(); ++i) {
        const auto& note = mapping.rows[i].outNote;
        if (!note) continue;
        // Both bytes keep only their low eight bits; SaveKeyMapping refuses more than 127 rows so
        // the pad index fits.
        w.u8(static_cast<std::uint8_t>(i & 0xFF));
        w.u8(static_cast<std::uint8_t>(*note & 0xFF));
    }
    Bytes image = w.take();
    // The checksum slot at offset 8 was written as zero; StoreChunkChecksum is handed offset 24,
    // the start of the "NMP " chunk.
    StoreChunkChecksum(image, kChecksumFrom);
    return image;
}

Status SaveKeyMapping(const KeyMapping& mapping, const std::string& path) {
    if (mapping.rows.size() > kMaxKeyMapRows)
        return Status::Fail(std::string(msg::kMapTooManyRows));
    if (!WriteFileAtomic(path, SerializeKeyMapping(mapping)))
        return Status::Fail(std::string(msg::kMapCreateFailed));
    return Status::Ok();
}

Status ReadKeyMapping(std::span<const std::uint8_t> bytes, const std::string& fileName,
                      KeyMapping& mapping) {
    if (bytes.empty()) return Status::Fail(std::string(msg::kMapEmptyFile));
    const ByteReader r(bytes);
    const std::size_t count = r.u16le(10);
    // The length test covers the header and every announced entry before anything is read, e.g. a
    // count of 15 needs 62 bytes; on failure the mapping is untouched.
    if (!r.has(0, kKeyMapHeaderSize + 2 * count))
        return Status::Fail(msg::kIncorrectFormatFile, fileName);

    // The name ends at its first zero byte; the padding around it is not part of it.
    std::string name = r.text(16, kNameSize);
    const auto zero = name.find('\0');
    if (zero != std::string::npos) name.resize(zero);
    mapping.name = Trim(name);

    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kKeyMapHeaderSize + 2 * i;
        const std::size_t pad = r.u8(at);
        // Entries naming a pad index past the rows are skipped, and a later entry for the same pad
        // overrides an earlier one.
        if (pad < mapping.rows.size()) mapping.rows[pad].outNote = r.u8(at + 1);
    }
    return Status::Ok();
}

Status LoadKeyMapping(const std::string& path, KeyMapping& mapping) {
    // A folder opens like a file but fails on the first read; it is refused before reading.
    const auto data = ReadWholeFile(path);
    if (!data) return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(path));
    return ReadKeyMapping(*data, FileNameOf(path), mapping);
}

Status CheckEveryRowHasNote(const KeyMapping& mapping) {
    for (const KeyMapRow& row : mapping.rows)
        if (!row.outNote) return Status::Fail(std::string(msg::kMapEveryPad));
    return Status::Ok();
}

Status CheckConfigureName(std::string_view name) {
    if (!IsValidName(name)) return Status::Fail(std::string(msg::kMapName));
    return Status::Ok();
}

Status CheckOutNote(int note) {
    if (note < 0 || note > 127) return Status::Fail(std::string(msg::kMapNoteRange));
    return Status::Ok();
}

}  // namespace veldo
