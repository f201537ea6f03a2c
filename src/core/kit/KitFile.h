#pragma once
// The .kit file: a 24-byte "KITH" header (checksum, pad count, kit volume, name) and one 30-byte
// "KITI" entry per pad. The module reads the same bytes, so the layout is kept byte for byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/Bytes.h"
#include "common/Status.h"
#include "kit/Kit.h"

namespace veldo {

inline constexpr std::size_t kKitHeaderSize = 24;
inline constexpr std::size_t kKitEntrySize = 30;

// True when the file's first four bytes are "KITH".
bool IsKitFile(const std::string& path);

struct KitParseResult {
    Status status;  // "This is an incorrect format file: " + file name on refusal
    Kit kit;        // the kit read; empty path (the caller records where it came from)
};

// Reads a kit out of a file image. Refuses an image without the "KITH" mark or shorter than
// the header and the entries its count announces. Tags, marks and checksum are not tested and
// the stored values are taken as they are.
KitParseResult ParseKit(std::span<const std::uint8_t> bytes, const std::string& fileName);

// The file image of a kit, checksum included. The count field holds the number of pads, so a
// kit must have at most 65535 pads.
Bytes SerializeKit(const Kit& kit);

// Replaces `kit` with the file's kit and records the path. On failure (unreadable or refused
// file) the kit is left as it was and the message names the file.
Status LoadKit(const std::string& path, Kit& kit);

// Writes the kit atomically. Fails without a message when the kit has no pads (or more than
// the count field holds) or the file cannot be written; nothing is then created.
Status SaveKit(const Kit& kit, const std::string& path);

}  // namespace veldo
