/*
 * Turns a key-mapping file into the 128-entry playback table, falling back to the factory mapping,
 * and also builds the identity table and a note-to-pad lookup.
 */
#include "keymap/NoteTable.h"

#include "common/Bytes.h"
#include "common/FileIo.h"
#include "keymap/KeyMapping.h"

namespace veldo {

bool ReadNoteTable(const std::string& path, NoteTable& table) {
    // A folder opens like a file but fails on the first read; it is refused before reading.
    const auto data = ReadWholeFile(path);
    if (!data) return false;
    // The fill comes only after a successful read, so a failed read leaves the caller's table as
    // it was; pads the file does not name play note 0.
    table.fill(0);
    const ByteReader r(*data);
    const std::size_t count = r.u8(10);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 32 + 2 * i;
        if (!r.has(at, 2)) break;
        const std::uint8_t pad = r.u8(at);
        if (pad < table.size()) table[pad] = r.u8(at + 1);
    }
    return true;
}

int ReverseLookup(const NoteTable& table, int note) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == note) return static_cast<int>(i);
    // A result of 0 does not tell a match on pad 0 from no match at all.
    return 0;
}

NoteTable IdentityNoteTable() {
    NoteTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
    return table;
}

NoteTable DefaultNoteTable() {
    NoteTable table{};
    const KeyMapping mapping = DefaultKeyMapping();
    for (std::size_t pad = 0; pad < mapping.rows.size() && pad < table.size(); ++pad) {
        if (const auto& note = mapping.rows[pad].outNote)
            table[pad] = static_cast<std::uint8_t>(*note);
    }
    return table;
}

NoteTable PlaybackNoteTable(const std::string& path) {
    NoteTable table{};
    // An empty path is never opened and gives the factory table directly.
    if (path.empty() || !ReadNoteTable(path, table)) return DefaultNoteTable();
    return table;
}

}  // namespace veldo
