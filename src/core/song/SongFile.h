#pragma once
// The song file (.song): the "SNGH" header with the step count and the name, the "SNGL" chunk
// with the steps. The module reads the same bytes, so the layout is binding byte for byte,
// checksum included.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/Bytes.h"
#include "common/Status.h"
#include "song/Song.h"

namespace veldo {

// The file image of a song: 32 + 4 x step count bytes, the checksum at byte 8.
Bytes SerializeSong(const Song& song);

// Writes the song, atomically. A song without steps fails and writes nothing; a file that
// cannot be written fails without a message of its own (the caller adds one).
Status SaveSong(const Song& song, const std::string& path);

// True when the file's first four bytes are "SNGH".
bool HasSongMagic(const std::string& path);

// Reads a song file image. Without "SNGH", when it is shorter than its step count announces,
// or when it announces more steps than a song holds, it answers "This is an incorrect format
// file: " + `fileName` and leaves `song` as it was. The words at offsets 4, 24 and 28 and the
// checksum are not consulted.
Status ParseSong(std::span<const std::uint8_t> bytes, std::string_view fileName, Song& song);

// ParseSong on the file at `path`; a file that cannot be read gets the same message.
Status LoadSong(const std::string& path, Song& song);

}  // namespace veldo
