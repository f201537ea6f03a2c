/*
 * Tests the key mapping file functions directly: the default mapping, serializing to a byte image,
 * reading an image into an existing mapping, loading and saving files, and the checks made before
 * a save. Images come from SerializeKeyMapping or are built by hand, then edited byte by byte to
 * show which fields reading uses and which it ignores. Reading changes only the rows that entries
 * name and leaves the target as it was on any refusal, so most tests start from a default or blank
 * mapping and compare the whole struct afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "common/Messages.h"
#include "common/Pads.h"
#include "common/Text.h"
#include "keymap/KeyMapping.h"

namespace veldo {
namespace {

// A format refusal ends with the file name passed to ReadKeyMapping.
const std::string kRefusedMap = std::string(msg::kIncorrectFormatFile) + "Config002.map";

// The 15 trigger rows with every Out Note cell empty.
KeyMapping BlankMapping() {
    // Used as the read target, so that after a read every row holding a note must have been set by
    // the image.
    KeyMapping m = DefaultKeyMapping();
    for (auto& row : m.rows) row.outNote.reset();
    return m;
}

// A file image with the given count and entries, name "Test".
Bytes MapImage(std::uint16_t count, const std::vector<std::pair<int, int>>& entries) {
    // The name is "Test" padded with spaces. The count and the entry-byte field come from `count`,
    // not from the entries, so a test can make them disagree on purpose and build an image shorter
    // than its count demands.
    Bytes b = {'N',
               'M',
               'P',
               'H',
               16,
               0,
               0,
               0,
               0,
               0,
               static_cast<std::uint8_t>(count & 0xFF),
               static_cast<std::uint8_t>(count >> 8),
               0,
               0,
               0,
               0,
               'T',
               'e',
               's',
               't',
               ' ',
               ' ',
               ' ',
               ' ',
               'N',
               'M',
               'P',
               ' ',
               static_cast<std::uint8_t>(2 * count & 0xFF),
               static_cast<std::uint8_t>((2 * count >> 8) & 0xFF),
               0,
               0};
    for (const auto& [pad, note] : entries) {
        b.push_back(static_cast<std::uint8_t>(pad));
        b.push_back(static_cast<std::uint8_t>(note));
    }
    return b;
}

TEST(KeyMapping, DefaultMappingHasTheFactoryNotes) {
    // Factory Out Notes by pad index; the default name is empty.
    const std::vector<int> notes = {49, 48, 45, 43, 51, 27, 42, 46, 28, 57, 29, 30, 35, 44, 39};
    const KeyMapping m = DefaultKeyMapping();
    EXPECT_EQ(m.name, "");
    ASSERT_EQ(m.rows.size(), kPadCount);
    for (std::size_t i = 0; i < kPadCount; ++i) {
        EXPECT_EQ(m.rows[i].trigger, kPadNames[i]);
        EXPECT_EQ(m.rows[i].outNote, notes[i]) << kPadNames[i];
    }
    // The note name of 48 is "C3" and of 27 is "D#1".
    EXPECT_EQ(NoteName(*m.rows[1].outNote), "C3");
    EXPECT_EQ(NoteName(*m.rows[5].outNote), "D#1");
}

TEST(KeyMapping, DefaultMappingIsWrittenByteForByte) {
    test::TempDir dir;
    KeyMapping m = DefaultKeyMapping();
    m.name = "Factory";
    const std::string path = dir.file("Config002.map");
    ASSERT_TRUE(SaveKeyMapping(m, path));
    const Bytes expected = {'N',  'M',  'P',  'H',  0x10, 0x00, 0x00, 0x00, 0xF7, 0x00, 0x0F,
                            0x00, 0x00, 0x00, 0x00, 0x00, 'F',  'a',  'c',  't',  'o',  'r',
                            'y',  ' ',  'N',  'M',  'P',  ' ',  0x1E, 0x00, 0x00, 0x00, 0x00,
                            0x31, 0x01, 0x30, 0x02, 0x2D, 0x03, 0x2B, 0x04, 0x33, 0x05, 0x1B,
                            0x06, 0x2A, 0x07, 0x2E, 0x08, 0x1C, 0x09, 0x39, 0x0A, 0x1D, 0x0B,
                            0x1E, 0x0C, 0x23, 0x0D, 0x2C, 0x0E, 0x27};
    // The whole image is compared, so any change to field order, padding or entry order fails
    // here.
    EXPECT_EQ(test::ReadBytes(path), expected);
}

TEST(KeyMapping, ChecksumIsTheLowByteOfTheSumFromOffset24) {
    KeyMapping m = DefaultKeyMapping();
    // Every note is 127, so the sum far exceeds 255 and only its low byte is stored. The sum
    // starts at the second mark, so it covers the entry-byte count and the entries but not the
    // name.
    for (auto& row : m.rows) row.outNote = 127;
    const Bytes image = SerializeKeyMapping(m);
    unsigned sum = 0;
    for (std::size_t i = 24; i < image.size(); ++i) sum += image[i];
    EXPECT_EQ(image[8], sum & 0xFF);
}

TEST(KeyMapping, NamesArePaddedOrCutAndReadBackTrimmed) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string readBack;
    };
    const std::vector<Case> cases = {
        {"", "        ", ""},
        {"Map", "Map     ", "Map"},
        {"Rock1", "Rock1   ", "Rock1"},
        {"My Drums", "My Drums", "My Drums"},
        {"Studio Map", "Studio M", "Studio M"},
        {"  Lead", "  Lead  ", "Lead"},  // white space goes at both ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyMapping m = DefaultKeyMapping();
        m.name = c.name;
        const Bytes image = SerializeKeyMapping(m);
        // 32 header bytes plus 15 two-byte entries.
        EXPECT_EQ(image.size(), 62u);
        // The name occupies the 8 bytes at offsets 16 to 23.
        EXPECT_EQ(std::string(image.begin() + 16, image.begin() + 24), c.bytes);
        KeyMapping back = BlankMapping();
        ASSERT_TRUE(ReadKeyMapping(image, "Config002.map", back));
        EXPECT_EQ(back.name, c.readBack);
    }
}

TEST(KeyMapping, NameIsCutAtTheFirstZeroByteAndKeepsOtherBytes) {
    struct Case {
        std::string bytes;
        std::string name;
    };
    // Reading stops at the first zero byte, then trims white space such as tabs, CR and LF at both
    // ends; every other byte, including non-ASCII ones, is kept as it is.
    const std::vector<Case> cases = {
        {std::string("AB\0CDEFG", 8), "AB"}, {std::string(" AB \0XYZ", 8), "AB"},
        {std::string("\0ABCDEFG", 8), ""},   {"\tTab\r\n  ", "Tab"},
        {"Caf\xC3\xA9   ", "Caf\xC3\xA9"},   {"\xFF\x80\x01\x7F    ", "\xFF\x80\x01\x7F"},
    };
    for (const Case& c : cases) {
        Bytes image = SerializeKeyMapping(DefaultKeyMapping());
        // Overwrites the 8 name bytes of a valid image.
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + 16);
        KeyMapping m = DefaultKeyMapping();
        ASSERT_TRUE(ReadKeyMapping(image, "Config002.map", m));
        EXPECT_EQ(m.name, c.name);
    }
}

TEST(KeyMapping, RoundTripKeepsNameAndNotes) {
    KeyMapping m = DefaultKeyMapping();
    m.name = "Live 2";
    for (std::size_t i = 0; i < m.rows.size(); ++i)
        m.rows[i].outNote = static_cast<int>(127 - 9 * i);
    KeyMapping back = BlankMapping();
    ASSERT_TRUE(ReadKeyMapping(SerializeKeyMapping(m), "Config002.map", back));
    EXPECT_EQ(back, m);
}

TEST(KeyMapping, WrongChecksumAndUntestedFieldsLoadAlike) {
    Bytes image = SerializeKeyMapping(DefaultKeyMapping());
    // Reading ignores the checksum, the first mark, the header size, the second mark and the
    // entry-byte count; only the count, the name and the entries are used.
    image[8] ^= 0xFF;
    image[0] = 'X';   // the mark is IsKeyMapFile's business
    image[4] = 99;    // header size
    image[24] = 'Q';  // "NMP "
    image[28] = 0;    // entry-byte count
    KeyMapping m = BlankMapping();
    ASSERT_TRUE(ReadKeyMapping(image, "Config002.map", m));
    EXPECT_EQ(m, DefaultKeyMapping());
}

TEST(KeyMapping, EntriesChangeOnlyTheRowsTheyName) {
    KeyMapping m = DefaultKeyMapping();
    m.rows[7].outNote.reset();  // an empty cell stays empty when no entry names it
    // The entry {3, 0} shows that note 0 is a real value, not an empty cell.
    ASSERT_TRUE(ReadKeyMapping(MapImage(2, {{0, 60}, {3, 0}}), "Config002.map", m));
    KeyMapping expected = DefaultKeyMapping();
    expected.name = "Test";
    expected.rows[0].outNote = 60;
    expected.rows[3].outNote = 0;
    expected.rows[7].outNote.reset();
    EXPECT_EQ(m, expected);
}

TEST(KeyMapping, EntriesBeyondTheRowsAreIgnored) {
    KeyMapping m = DefaultKeyMapping();
    ASSERT_TRUE(
        ReadKeyMapping(MapImage(4, {{15, 1}, {127, 2}, {255, 3}, {14, 99}}), "Config002.map", m));
    KeyMapping expected = DefaultKeyMapping();
    expected.name = "Test";
    expected.rows[14].outNote = 99;
    EXPECT_EQ(m, expected);
}

TEST(KeyMapping, LaterEntryForTheSamePadWins) {
    KeyMapping m = DefaultKeyMapping();
    // Entries apply in file order, so the second entry for pad 2 overwrites the first.
    ASSERT_TRUE(ReadKeyMapping(MapImage(2, {{2, 10}, {2, 20}}), "Config002.map", m));
    EXPECT_EQ(m.rows[2].outNote, 20);
}

TEST(KeyMapping, EveryTruncationIsRefusedAndLeavesTheMappingAlone) {
    KeyMapping source = DefaultKeyMapping();
    source.name = "Cut";
    const Bytes full = SerializeKeyMapping(source);
    // Each length from 0 to one short of full is refused: zero bytes gives the empty-file message,
    // any other length the format message with the name. `m` is unchanged, so the length is
    // checked before anything is written into it.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        KeyMapping m = BlankMapping();
        m.name = "Keep";
        const KeyMapping before = m;
        const Status s = ReadKeyMapping(prefix, "Config002.map", m);
        EXPECT_FALSE(s);
        EXPECT_EQ(s.message(), n == 0 ? std::string(msg::kMapEmptyFile) : kRefusedMap);
        EXPECT_EQ(m, before);
    }
    KeyMapping m = BlankMapping();
    ASSERT_TRUE(ReadKeyMapping(full, "Config002.map", m));
    EXPECT_EQ(m, source);
}

TEST(KeyMapping, CountDecidesTheLengthNeeded) {
    Bytes image = SerializeKeyMapping(DefaultKeyMapping());
    // The count in bytes 10 and 11 becomes 0xFFFF, far more entries than the 15 the image holds.
    image[10] = 0xFF;
    image[11] = 0xFF;
    KeyMapping m = DefaultKeyMapping();
    EXPECT_EQ(ReadKeyMapping(image, "Config002.map", m).message(), kRefusedMap);
    EXPECT_EQ(m, DefaultKeyMapping());

    // The editor reads the whole 16-bit count, not only its low byte.
    image.resize(32 + 2 * 0xFFFFu, 0);  // the added entries all set pad 0 to note 0
    ASSERT_TRUE(ReadKeyMapping(image, "Config002.map", m));
    EXPECT_EQ(m.rows[0].outNote, 0);
    EXPECT_EQ(m.rows[1].outNote, 48);

    // A count of 0 needs only the header and changes the name alone.
    KeyMapping none = DefaultKeyMapping();
    // A count of 0 needs only the 32 header bytes.
    ASSERT_TRUE(ReadKeyMapping(MapImage(0, {}), "Config002.map", none));
    EXPECT_EQ(none.name, "Test");
    EXPECT_EQ(none.rows, DefaultKeyMapping().rows);
}

TEST(KeyMapping, LoadReadsTheFile) {
    test::TempDir dir;
    const std::string path = dir.write("Config002.map", MapImage(1, {{4, 77}}));
    KeyMapping m = DefaultKeyMapping();
    ASSERT_TRUE(LoadKeyMapping(path, m));
    EXPECT_EQ(m.name, "Test");
    EXPECT_EQ(m.rows[4].outNote, 77);
}

TEST(KeyMapping, FailedLoadLeavesTheMappingAsItWas) {
    test::TempDir dir;
    Bytes shortFile = MapImage(15, {{0, 1}});
    // Cases: an empty file, a missing file, the folder itself (its message has nothing appended),
    // and a file whose count of 15 needs more than its one entry.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.write("Config002.map", std::string("")), std::string(msg::kMapEmptyFile)},
        {dir.file("Config003.map"), std::string(msg::kIncorrectFormatFile) + "Config003.map"},
        {dir.path(), std::string(msg::kIncorrectFormatFile) + ""},
        {dir.write("Config004.map", shortFile),
         std::string(msg::kIncorrectFormatFile) + "Config004.map"},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        KeyMapping m = DefaultKeyMapping();
        m.name = "Keep";
        const KeyMapping before = m;
        const Status s = LoadKeyMapping(path, m);
        EXPECT_FALSE(s);
        EXPECT_EQ(s.message(), message);
        EXPECT_EQ(m, before);
    }
}

TEST(KeyMapping, SaveRefusesTooManyRowsAndCreatesNothing) {
    test::TempDir dir;
    KeyMapping m;
    // 127 rows still fit, so their count and pad indices fit in a byte.
    m.rows.assign(127, KeyMapRow{"Pad", 1});
    const std::string ok = dir.file("Config005.map");
    ASSERT_TRUE(SaveKeyMapping(m, ok));
    const Bytes image = test::ReadBytes(ok);
    // 32 header bytes plus 127 two-byte entries.
    EXPECT_EQ(image.size(), 32u + 254u);
    EXPECT_EQ(image[10], 127);
    EXPECT_EQ(image[28], 254);
    EXPECT_EQ(image[image.size() - 2], 126);  // pad index of the last row

    // A 128th row is refused before any file is created.
    m.rows.push_back(KeyMapRow{"Pad", 1});
    const std::string refused = dir.file("Config006.map");
    const Status s = SaveKeyMapping(m, refused);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.message(), std::string(msg::kMapTooManyRows));
    EXPECT_FALSE(std::filesystem::exists(refused));
}

TEST(KeyMapping, SaveThatCannotWriteSaysSoAndKeepsTheOldFile) {
    test::TempDir dir;
    // Writing into a folder that does not exist, or onto a path that is a folder, both give the
    // create-failed message, and the folder is left standing.
    const Status missing = SaveKeyMapping(DefaultKeyMapping(), dir.file("none/Config002.map"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.message(), std::string(msg::kMapCreateFailed));

    std::filesystem::create_directory(dir.file("Config007.map"));
    EXPECT_EQ(SaveKeyMapping(DefaultKeyMapping(), dir.file("Config007.map")).message(),
              std::string(msg::kMapCreateFailed));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Config007.map")));
}

TEST(KeyMapping, RowsWithoutANoteWriteNoEntry) {
    KeyMapping m = DefaultKeyMapping();
    // Row 1 writes no entry, so 14 entries follow the header.
    m.rows[1].outNote.reset();
    // 300 is written as 300 & 0xFF, which is 44.
    m.rows[2].outNote = 300;  // only the low 8 bits reach the file
    const Bytes image = SerializeKeyMapping(m);
    // The count still says 15 rows; the editor refuses to save such a mapping beforehand.
    EXPECT_EQ(image[10], 15);
    ASSERT_EQ(image.size(), 32u + 2 * 14);
    // The first entry names pad 0 and the second names pad 2, since row 1 was skipped.
    EXPECT_EQ(image[32], 0);
    EXPECT_EQ(image[34], 2);
    EXPECT_EQ(image[35], 300 & 0xFF);
    EXPECT_EQ(CheckEveryRowHasNote(m).message(), std::string(msg::kMapEveryPad));
}

TEST(KeyMapping, IsKeyMapFileLooksAtTheFirstFourBytes) {
    test::TempDir dir;
    // Only the first four bytes matter: a file holding nothing but the mark passes, while three
    // bytes, an empty file, another mark, a missing path and a folder all fail.
    EXPECT_TRUE(IsKeyMapFile(dir.write("a.map", std::string("NMPH"))));
    EXPECT_TRUE(IsKeyMapFile(dir.write("b.map", SerializeKeyMapping(DefaultKeyMapping()))));
    EXPECT_FALSE(IsKeyMapFile(dir.write("c.map", std::string("NMP"))));
    EXPECT_FALSE(IsKeyMapFile(dir.write("d.map", std::string(""))));
    EXPECT_FALSE(IsKeyMapFile(dir.write("e.kit", std::string("KITH\x10\0\0\0", 8))));
    EXPECT_FALSE(IsKeyMapFile(dir.file("missing.map")));
    EXPECT_FALSE(IsKeyMapFile(dir.path()));
}

TEST(KeyMapping, ChecksBeforeSaving) {
    EXPECT_TRUE(CheckEveryRowHasNote(DefaultKeyMapping()));
    // A mapping with no rows passes, because no row lacks a note.
    EXPECT_TRUE(CheckEveryRowHasNote(KeyMapping{}));

    EXPECT_TRUE(CheckConfigureName("My Kit"));
    EXPECT_TRUE(CheckConfigureName(""));
    EXPECT_EQ(CheckConfigureName("My Kit!").message(), std::string(msg::kMapName));

    // Out Notes from 0 to 127 are accepted; anything outside that range gets the range message.
    for (int good : {0, 60, 127}) EXPECT_TRUE(CheckOutNote(good)) << good;
    for (int bad : {-1, 128, 300})
        EXPECT_EQ(CheckOutNote(bad).message(), std::string(msg::kMapNoteRange)) << bad;
}

}  // namespace
}  // namespace veldo
