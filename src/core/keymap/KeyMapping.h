#pragma once
// The key mapping: for each pad trigger the MIDI note it plays ("Out Note"), and the .map file
// that carries it to the module: a 24-byte "NMPH" header, an "NMP " chunk header and one
// (pad index, out note) pair per row.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/Bytes.h"
#include "common/Status.h"

namespace veldo {

struct KeyMapRow {
    std::string trigger;         // the pad trigger's name; the row's position is its pad index
    std::optional<int> outNote;  // 0 to 127; empty while the editor's Out Note cell is empty

    bool operator==(const KeyMapRow&) const = default;
};

struct KeyMapping {
    std::string name;  // configure name; at most 8 characters reach the file
    std::vector<KeyMapRow> rows;

    bool operator==(const KeyMapping&) const = default;
};

inline constexpr std::size_t kKeyMapHeaderSize = 32;
// The file's pad indexes are single bytes below 128.
inline constexpr std::size_t kMaxKeyMapRows = 127;

// The rows the Configuration page starts with: the 15 triggers and their factory notes.
KeyMapping DefaultKeyMapping();

// True when the file's first four bytes are "NMPH".
bool IsKeyMapFile(const std::string& path);

// The file image: N = the number of rows in the header, then one entry for each row that has
// an out note (callers make sure every row has one, so that N entries follow).
Bytes SerializeKeyMapping(const KeyMapping& mapping);

// Writes the mapping atomically. Refuses 128 rows or more without creating anything; a file
// that cannot be written gives "Create file failed".
Status SaveKeyMapping(const KeyMapping& mapping, const std::string& path);

// Reads a file image the way the editor does: the name, and each entry's out note into the
// row with that pad index (entries naming no row are ignored, rows not named keep their note).
// An empty image gives "The file is an empty file", one shorter than its count announces
// "This is an incorrect format file: " + file name; the mapping is then unchanged. The
// "NMPH" mark is tested apart, by IsKeyMapFile.
Status ReadKeyMapping(std::span<const std::uint8_t> bytes, const std::string& fileName,
                      KeyMapping& mapping);

// ReadKeyMapping on the file at `path`; a file that cannot be read is an incorrect format file.
Status LoadKeyMapping(const std::string& path, KeyMapping& mapping);

// The checks the editor runs before Save and that every other writer shares.
// Every row must have an out note ("Every pad should not be null").
Status CheckEveryRowHasNote(const KeyMapping& mapping);
// The configure name rule; the caller passes the name with white space trimmed.
Status CheckConfigureName(std::string_view name);
// An out note must be 0 to 127.
Status CheckOutNote(int note);

}  // namespace veldo
