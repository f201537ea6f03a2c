/*
 * Tests for reading a key-mapping file into a NoteTable of per-pad notes, and for the lookups
 * built on it. Each test writes a byte image into a temporary folder and calls ReadNoteTable on a
 * table pre-filled with a marker value. It then compares the whole table, so any entry the reader
 * skips or fails to clear shows up. The cases cover the round trip with the key-mapping writer,
 * out-of-range pads, the count's low byte, truncated files and unreadable paths, then
 * ReverseLookup and PlaybackNoteTable's fallback to the factory table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TempDir.h"
#include "keymap/KeyMapping.h"
#include "keymap/NoteTable.h"

namespace veldo {
namespace {

// A key-mapping file image whose count field is `count` (both bytes) and with these entries.
Bytes MapImage(std::uint16_t count, const std::vector<std::pair<int, int>>& entries) {
    // The header is 32 zero bytes, so entries start at offset 32 and take two bytes each; a
    // three-entry image is 38 bytes long.
    Bytes b(32, 0);
    const char head[] = "NMPH";
    std::copy(head, head + 4, b.begin());
    b[4] = 16;
    // The count is stored low byte first: 0x0102 puts 0x02 at offset 10 and 0x01 at offset 11.
    b[10] = static_cast<std::uint8_t>(count & 0xFF);
    b[11] = static_cast<std::uint8_t>(count >> 8);
    // Each entry is a pad index and then its note, appended without checks, so images can name
    // pads outside the table.
    for (const auto& [pad, note] : entries) {
        b.push_back(static_cast<std::uint8_t>(pad));
        b.push_back(static_cast<std::uint8_t>(note));
    }
    return b;
}

// Returns a table with every entry set to value. A test starts from it so that an entry the reader
// leaves alone keeps the marker and fails the comparison.
NoteTable Filled(std::uint8_t value) {
    NoteTable t;
    t.fill(value);
    return t;
}

TEST(NoteTable, EntriesNotNamedByTheFileAreZero) {
    test::TempDir dir;
    // The 99 marker shows that a successful read zeroes every pad the file does not name, not only
    // the ones it writes.
    NoteTable table = Filled(99);
    ASSERT_TRUE(ReadNoteTable(dir.write("m.map", MapImage(2, {{0, 36}, {3, 38}})), table));
    NoteTable expected = Filled(0);
    expected[0] = 36;
    expected[3] = 38;
    EXPECT_EQ(table, expected);
}

TEST(NoteTable, ReadsWhatTheKeyMappingWriterWrites) {
    test::TempDir dir;
    const std::string path = dir.file("Config002.map");
    const KeyMapping m = DefaultKeyMapping();
    ASSERT_TRUE(SaveKeyMapping(m, path));
    NoteTable table = Filled(7);
    ASSERT_TRUE(ReadNoteTable(path, table));
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The mapping's rows give the expected notes; pads beyond them must read as 0.
        const int expected = i < m.rows.size() ? *m.rows[i].outNote : 0;
        EXPECT_EQ(table[i], expected) << i;
    }
}

TEST(NoteTable, PadIndexesOutsideTheTableAreIgnored) {
    test::TempDir dir;
    NoteTable table = Filled(5);
    // Pad 127 is kept, while 128, 200 and 255 are dropped without making the read fail.
    ASSERT_TRUE(ReadNoteTable(
        dir.write("m.map", MapImage(4, {{128, 1}, {255, 2}, {127, 60}, {200, 3}})), table));
    NoteTable expected = Filled(0);
    expected[127] = 60;
    EXPECT_EQ(table, expected);
}

TEST(NoteTable, OnlyTheLowByteOfTheCountIsUsed) {
    test::TempDir dir;
    // 0x0102 entries announced: playback reads 2 of them, whatever else the file holds.
    NoteTable table{};
    ASSERT_TRUE(
        ReadNoteTable(dir.write("m.map", MapImage(0x0102, {{1, 40}, {2, 41}, {3, 42}})), table));
    EXPECT_EQ(table[1], 40);
    EXPECT_EQ(table[2], 41);
    EXPECT_EQ(table[3], 0);

    // 0x0100: a low byte of 0 reads no entry at all.
    table.fill(9);
    // The table is filled with 9 first, so the all-zero result proves it was cleared even though
    // no entry was read.
    ASSERT_TRUE(ReadNoteTable(dir.write("n.map", MapImage(0x0100, {{1, 40}})), table));
    EXPECT_EQ(table, Filled(0));
}

TEST(NoteTable, ShortFileGivesOnlyItsCompleteEntries) {
    test::TempDir dir;
    // The full image is 38 bytes. A size of 37 cuts the third entry, 34 keeps exactly the first
    // entry, 33 and 32 keep none, and 11 and 0 cut into or remove the header.
    const Bytes full = MapImage(3, {{0, 50}, {1, 51}, {2, 52}});
    // Cut inside the third entry, after the first entry, and inside the header.
    struct Case {
        std::size_t size;
        std::vector<int> notes;  // notes of pads 0, 1, 2
    };
    const std::vector<Case> cases = {
        {full.size(), {50, 51, 52}},
        {full.size() - 1, {50, 51, 0}},
        {34, {50, 0, 0}},
        {33, {0, 0, 0}},
        {32, {0, 0, 0}},
        {11, {0, 0, 0}},
        {0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.size));
        NoteTable table = Filled(77);
        // Even a header-only, truncated or empty file reads successfully and yields zeros for
        // every unread pad.
        ASSERT_TRUE(ReadNoteTable(dir.write("cut.map", prefix), table));
        for (int pad = 0; pad < 3; ++pad) EXPECT_EQ(table[pad], c.notes[pad]) << pad;
        // Pad 3 is never named, so it checks that the 77 marker is cleared in every case.
        EXPECT_EQ(table[3], 0);
    }
}

TEST(NoteTable, UnopenableFileLeavesTheTableUntouched) {
    test::TempDir dir;
    NoteTable table = Filled(42);
    // A missing file and a folder both make the read fail, and a failed read keeps the previous
    // contents, unlike a successful read of an empty file.
    EXPECT_FALSE(ReadNoteTable(dir.file("missing.map"), table));
    EXPECT_EQ(table, Filled(42));
    EXPECT_FALSE(ReadNoteTable(dir.path(), table));
    EXPECT_EQ(table, Filled(42));
}

TEST(NoteTable, ReverseLookupFindsTheFirstPadPlayingTheNote) {
    NoteTable table{};
    table[3] = 38;
    table[5] = 38;
    table[9] = 42;
    // Pads 3 and 5 both play 38; the lowest index wins.
    EXPECT_EQ(ReverseLookup(table, 38), 3);
    EXPECT_EQ(ReverseLookup(table, 42), 9);
    // An absent note gives 0, the same result as a note found at pad 0.
    EXPECT_EQ(ReverseLookup(table, 100), 0);  // no pad plays it
    EXPECT_EQ(ReverseLookup(table, -1), 0);
    EXPECT_EQ(ReverseLookup(table, 0), 0);  // pad 0 holds note 0 here
    table[0] = 1;
    EXPECT_EQ(ReverseLookup(table, 0), 1);  // the first pad after it still holding 0
}

TEST(NoteTable, PlayersFallBackToTheFactoryMappingWithoutAReadableFile) {
    test::TempDir dir;
    const NoteTable factory = DefaultNoteTable();
    const KeyMapping mapping = DefaultKeyMapping();
    for (std::size_t pad = 0; pad < mapping.rows.size(); ++pad)
        EXPECT_EQ(factory[pad], *mapping.rows[pad].outNote) << pad;
    // Every pad plays a note of its own, so patterns open on their own pads.
    for (std::size_t pad = 0; pad < mapping.rows.size(); ++pad)
        EXPECT_EQ(ReverseLookup(factory, factory[pad]), static_cast<int>(pad)) << pad;

    // An empty path, a missing file and a folder all give the factory table.
    EXPECT_EQ(PlaybackNoteTable(""), factory);
    EXPECT_EQ(PlaybackNoteTable(dir.file("missing.map")), factory);
    EXPECT_EQ(PlaybackNoteTable(dir.path()), factory);  // a folder
    // A readable file replaces the factory table whole: pad 0, which the file does not name, plays
    // 0 rather than its factory note.
    const NoteTable own = PlaybackNoteTable(dir.write("m.map", MapImage(1, {{2, 60}})));
    EXPECT_EQ(own[2], 60);
    EXPECT_EQ(own[0], 0) << "a readable file is taken as it is";
}

}  // namespace
}  // namespace veldo
