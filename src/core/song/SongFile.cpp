/*
 * Converts a Song to and from the .song byte image. SerializeSong writes the header, the name and
 * the step words in file order, then stores the checksum over the steps chunk. SaveSong writes
 * that image atomically. LoadSong reads the whole file and passes it to ParseSong, which checks
 * the mark and the length before building a new Song, so the caller's song changes only on
 * success. HasSongMagic reads only the first four bytes.
 */
#include "song/SongFile.h"

#include <fstream>

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"

namespace veldo {

namespace {

constexpr std::string_view kHeaderMark = "SNGH";
constexpr std::string_view kStepsMark = "SNGL";
// These offsets follow from the writes in SerializeSong: the mark at 0, a u32 at 4, the checksum
// bytes at 8 and 9, the count at 10, two zero words at 12 and 14, the name at 16, "SNGL" at 24,
// the chunk length at 28 and the steps from 32.
constexpr std::size_t kNameOffset = 16;
constexpr std::size_t kNameSize = 8;
constexpr std::size_t kCountOffset = 10;
constexpr std::size_t kStepsChunk = 24;  // the checksum covers the file from here on
constexpr std::size_t kFirstStep = 32;
constexpr std::size_t kStepSize = 4;

}  // namespace

Bytes SerializeSong(const Song& song) {
    // One count feeds both the header word and the chunk length. For example, 3 steps give a count
    // of 3, a chunk length of 12 and a 44-byte image.
    const auto count = static_cast<std::uint16_t>(song.size());
    ByteWriter w;
    w.ascii(kHeaderMark);
    w.u32le(16);
    w.u8(0);  // checksum, stored below
    w.u8(0);
    w.u16le(count);
    w.u16le(0);
    w.u16le(0);
    // "SNGL" must land at kStepsChunk (24), so the name has to take exactly kNameSize bytes.
    w.padded(song.name(), kNameSize);
    w.ascii(kStepsMark);
    w.u32le(static_cast<std::uint32_t>(kStepSize * count));
    for (const SongStep& step : song.steps()) {
        w.u16le(step.patternWord);
        w.u16le(step.fillWord);
    }
    Bytes image = w.take();
    // The checksum is stored last because it covers the bytes from offset 24 to the end. It goes
    // into the zero placeholder written at byte 8.
    StoreChunkChecksum(image, kStepsChunk);
    return image;
}

Status SaveSong(const Song& song, const std::string& path) {
    // An empty song is refused before anything is written, so no file is created or replaced.
    if (song.empty()) return Status::Fail();
    if (!WriteFileAtomic(path, SerializeSong(song))) return Status::Fail();
    return Status::Ok();
}

bool HasSongMagic(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char mark[4] = {};
    if (!in.read(mark, sizeof mark)) return false;
    return std::string_view(mark, sizeof mark) == kHeaderMark;
}

Status ParseSong(std::span<const std::uint8_t> bytes, std::string_view fileName, Song& song) {
    const ByteReader r(bytes);
    const std::size_t count = r.u16le(kCountOffset);
    // A song holds at most kSongMaxSteps steps; a file announcing more was not written by us
    // nor by the module, and cutting it would drop steps without a word.
    if (!r.startsWith(kHeaderMark) || count > kSongMaxSteps ||
        !r.has(0, kFirstStep + kStepSize * count))
        return Status::Fail(msg::kIncorrectFormatFile, fileName);

    // The steps are collected in a local Song and moved into `song` only at the end. For example,
    // a count of 2 needs at least 32 + 8 = 40 bytes, so a 39-byte image is refused above.
    Song read(TrimRight(r.text(kNameOffset, kNameSize)));
    for (std::size_t i = 0; i < count; ++i) {
        // Step i's words sit at 32 + 4i and 34 + 4i. For example, step 1 is read from 36 and 38.
        const std::size_t at = kFirstStep + kStepSize * i;
        read.append(SongStep{r.u16le(at), r.u16le(at + 2)});
    }
    song = std::move(read);
    return Status::Ok();
}

Status LoadSong(const std::string& path, Song& song) {
    const auto data = ReadWholeFile(path);
    // An unreadable file gets the same message as a malformed one, naming only the file's name.
    if (!data) return Status::Fail(msg::kIncorrectFormatFile, FileNameOf(path));
    return ParseSong(*data, FileNameOf(path), song);
}

}  // namespace veldo
