#pragma once
// The playback note table: 128 entries indexed by pad index, each the MIDI note that pad plays.
// Pattern files store pad indexes; playback turns them into notes through this table.

#include <array>
#include <cstdint>
#include <string>

namespace veldo {

using NoteTable = std::array<std::uint8_t, 128>;

// Reads the key-mapping file at `path` into `table` the way playback does: every entry is set
// to 0, then each of the file's entries sets table[pad index] = out note. Only the low byte of
// the count at offset 10 is used; the mark, the name and the checksum are not looked at.
// False, with the table untouched, when the file cannot be opened. Entries the file is too
// short to hold, and entries naming a pad index of 128 or more, are ignored.
bool ReadNoteTable(const std::string& path, NoteTable& table);

// The table of the factory key mapping (the Configuration page's Default).
NoteTable DefaultNoteTable();
// Every pad index as its own note: a pattern read through it keeps each note on the pad its
// file names, so writing it back changes nothing.
NoteTable IdentityNoteTable();
// What the players play with: the key-mapping file at `path`, or the factory mapping when that
// file is missing or cannot be read (a first run has no mapping yet; an all-zero table would
// play every pad as note 0 and open every pattern's notes on the first pad).
NoteTable PlaybackNoteTable(const std::string& path);

// The first pad index whose entry holds `note`, 0 when none does.
int ReverseLookup(const NoteTable& table, int note);

}  // namespace veldo
