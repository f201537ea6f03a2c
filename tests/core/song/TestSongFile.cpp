/*
 * Checks the song file format by building songs with MakeStep, turning them into bytes with
 * SerializeSong and reading them back with ParseSong, or by going through disk with SaveSong,
 * LoadSong and HasSongMagic inside a TempDir. The image is a 32-byte header followed by four bytes
 * per step. The header holds a mark, a checksum, the step count, the space-padded eight-character
 * name, a second mark and the step byte count, and every word is little-endian. A failed read must
 * leave the target Song unchanged and report the bad-format message followed by the file name. A
 * failed save reports an empty message.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "common/Messages.h"
#include "song/SongFile.h"

namespace veldo {
namespace {

// Refusals are compared against this text with the file name appended, e.g. kBadFormat +
// "cut.song".
const std::string kBadFormat = std::string(msg::kIncorrectFormatFile);

// A song of one Main A step of pattern 5, named "Show": 36 bytes.
const Bytes kOneStep = {
    'S',  'N',  'G',  'H',  0x10, 0x00, 0x00, 0x00,  // mark, header bytes after the first 8
    0x46, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // checksum, 0, step count, 0, 0
    'S',  'h',  'o',  'w',  ' ',  ' ',  ' ',  ' ',   // name padded with spaces
    'S',  'N',  'G',  'L',  0x04, 0x00, 0x00, 0x00,  // mark, step bytes
    0x10, 0x00, 0xFF, 0xFF,                          // pattern word, fill word
};

// Covers both sides and all three fill-word forms: Main A gives 0xFFFF, B / Fill with 288 ticks
// gives 0x0120, and B Fill gives 0x0000; the pattern words are 0x0010, 0x0002 and 0x000A.
Song ThreeSteps() {
    Song song("Groove");
    song.append(MakeStep(5, StepKind::kMainA));
    song.append(MakeStep(1, StepKind::kBInsertFill, 288));
    song.append(MakeStep(3, StepKind::kBFill));
    return song;
}

// Compares every byte with kOneStep, so any change to layout, name padding or checksum fails here.
TEST(SongFile, OneMainAStepIsThirtySixBytes) {
    Song song("Show");
    song.append(MakeStep(5, StepKind::kMainA));
    EXPECT_EQ(SerializeSong(song), kOneStep);
}

TEST(SongFile, StepsAreStoredLittleEndianInPlayOrder) {
    const Bytes image = SerializeSong(ThreeSteps());
    // The header is 32 bytes and each of the three steps adds 4.
    ASSERT_EQ(image.size(), 32u + 12u);
    // Byte 10 is the low byte of the step count and byte 28 the low byte of the step area's
    // length, 3 * 4 = 12.
    EXPECT_EQ(image[10], 3);
    EXPECT_EQ(image[28], 12);
    const Bytes steps(image.begin() + 32, image.end());
    // The second step shows a little-endian fill word: 288 = 0x0120 is written 0x20, 0x01.
    EXPECT_EQ(steps,
              (Bytes{0x10, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x20, 0x01, 0x0A, 0x00, 0x00, 0x00}));
    // The checksum at byte 8 is the low byte of the sum of bytes 24 to the end, second mark
    // included; for kOneStep that is 0x134 for "SNGL" + 4 + 0x10 + 0xFF + 0xFF = 0x346, stored as
    // 0x46.
    unsigned sum = 0;
    for (std::size_t i = 24; i < image.size(); ++i) sum += image[i];
    EXPECT_EQ(image[8], sum % 256);
}

TEST(SongFile, NameIsCutAfterEightCharacters) {
    Song song("LongName10");
    song.append(MakeStep(1, StepKind::kMainA));
    const Bytes image = SerializeSong(song);
    // Only the first eight characters go into bytes 16 to 23, and reading gets exactly those eight
    // back.
    EXPECT_EQ(std::string(image.begin() + 16, image.begin() + 24), "LongName");
    Song read;
    ASSERT_TRUE(ParseSong(image, "x.song", read));
    EXPECT_EQ(read.name(), "LongName");
}

// Padding spaces and spaces typed at the end of a name look the same in the file, so the trailing
// space of "Big Son " is lost on reading.
TEST(SongFile, TrailingSpacesOfTheNameAreNotReadBack) {
    Song song("Big Son ");
    song.append(MakeStep(1, StepKind::kMainA));
    Song read;
    ASSERT_TRUE(ParseSong(SerializeSong(song), "x.song", read));
    EXPECT_EQ(read.name(), "Big Son");
}

TEST(SongFile, SavesAndLoadsBack) {
    test::TempDir dir;
    const Song song = ThreeSteps();
    ASSERT_TRUE(SaveSong(song, dir.file("Song001.song")));
    EXPECT_EQ(test::ReadBytes(dir.file("Song001.song")), SerializeSong(song));
    EXPECT_TRUE(HasSongMagic(dir.file("Song001.song")));
    Song read;
    ASSERT_TRUE(LoadSong(dir.file("Song001.song"), read));
    EXPECT_EQ(read, song);
}

// The file size 32 + 4 * 128 pins kSongMaxSteps at 128; i % 6 cycles through every StepKind, and
// ticks 1 to 128 keep each insert-fill word clear of 0 and 0xFFFF.
TEST(SongFile, OneHundredTwentyEightStepsSaveAndReadBack) {
    test::TempDir dir;
    Song song("Full");
    for (std::size_t i = 0; i < kSongMaxSteps; ++i)
        ASSERT_TRUE(song.append(MakeStep(static_cast<int>(i) + 1, static_cast<StepKind>(i % 6),
                                         static_cast<std::uint16_t>(i + 1))));
    ASSERT_TRUE(SaveSong(song, dir.file("full.song")));
    EXPECT_EQ(test::ReadBytes(dir.file("full.song")).size(), 32u + 4u * 128u);
    Song read;
    ASSERT_TRUE(LoadSong(dir.file("full.song"), read));
    EXPECT_EQ(read, song);
}

// Saving a song with no steps fails with an empty message, and it neither creates the file nor
// overwrites an existing one.
TEST(SongFile, SongWithoutStepsWritesNothing) {
    test::TempDir dir;
    const Status s = SaveSong(Song("Empty"), dir.file("e.song"));
    EXPECT_FALSE(s);
    EXPECT_EQ(s.message(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("e.song")));
    // An existing file stays as it was.
    const auto old = dir.write("old.song", kOneStep);
    EXPECT_FALSE(SaveSong(Song("Empty"), old));
    EXPECT_EQ(test::ReadBytes(old), kOneStep);
}

// The folder "missing" does not exist in the temp dir, so the target cannot be opened.
TEST(SongFile, UnwritableTargetFailsWithoutAMessage) {
    test::TempDir dir;
    const Status s = SaveSong(ThreeSteps(), dir.file("missing/x.song"));
    EXPECT_FALSE(s);
    EXPECT_EQ(s.message(), "");
}

// Only the exact four-byte "SNGH" mark counts: three bytes, another mark, lower case or a missing
// file all give false.
TEST(SongFile, MagicCheck) {
    test::TempDir dir;
    EXPECT_TRUE(HasSongMagic(dir.write("a.song", std::string("SNGH"))));
    EXPECT_FALSE(HasSongMagic(dir.write("b.song", std::string("SNG"))));
    EXPECT_FALSE(HasSongMagic(dir.write("c.song", std::string("PTSH\x10"))));
    EXPECT_FALSE(HasSongMagic(dir.write("d.song", std::string("sngh0000"))));
    EXPECT_FALSE(HasSongMagic(dir.file("none.song")));
}

// Turning byte 3 into 'L' makes the first mark read "SNGL", the step-area mark.
TEST(SongFile, WrongMagicIsRefusedAndLeavesTheSong) {
    Bytes image = kOneStep;
    image[3] = 'L';
    Song song = ThreeSteps();
    const Status s = ParseSong(image, "Song004.song", song);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.message(), kBadFormat + "Song004.song");
    EXPECT_EQ(song, ThreeSteps());
}

// Every length from 0 up to one byte short is tried, including the bare 32-byte header whose count
// still says 3.
TEST(SongFile, EveryTruncatedFileIsRefused) {
    const Bytes full = SerializeSong(ThreeSteps());
    for (std::size_t n = 0; n < full.size(); ++n) {
        // An exact-size copy, so a read past the end is a read past the buffer.
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        Song song = ThreeSteps();
        const Status s = ParseSong(prefix, "cut.song", song);
        EXPECT_FALSE(s) << n;
        EXPECT_EQ(s.message(), kBadFormat + "cut.song") << n;
        EXPECT_EQ(song, ThreeSteps()) << n;
    }
}

TEST(SongFile, CountOfZeroReadsAsAnEmptySong) {
    // A header alone with the count set to 0 is accepted: the old steps are dropped, and the name
    // still comes from bytes 16 to 23.
    Bytes image(kOneStep.begin(), kOneStep.begin() + 32);
    image[10] = 0;
    Song song = ThreeSteps();
    ASSERT_TRUE(ParseSong(image, "zero.song", song));
    EXPECT_TRUE(song.empty());
    EXPECT_EQ(song.name(), "Show");
    // Bytes after the announced steps are not read.
    image.insert(image.end(), {1, 2, 3, 4});
    ASSERT_TRUE(ParseSong(image, "zero.song", song));
    EXPECT_TRUE(song.empty());
}

TEST(SongFile, CountsBeyondTheSongLimitAreRefused) {
    // 129 is one past the limit and 0xFFFF is the largest count; the second check pads the image
    // to 32 + 4 * count bytes, so the refusal comes from the count and not from a short buffer.
    for (std::uint16_t count : {std::uint16_t{129}, std::uint16_t{0xFFFF}}) {
        // Short of the announced steps, then with every announced step present.
        Bytes image = kOneStep;
        image[10] = static_cast<std::uint8_t>(count & 0xFF);
        image[11] = static_cast<std::uint8_t>(count >> 8);
        Song song;
        EXPECT_EQ(ParseSong(image, "big.song", song).message(), kBadFormat + "big.song") << count;
        image.resize(32 + 4 * std::size_t{count}, 0);
        EXPECT_EQ(ParseSong(image, "big.song", song).message(), kBadFormat + "big.song") << count;
        EXPECT_TRUE(song.empty());
    }
}

// Sets the header-length word (4, 5), the "SN" of the second mark (24, 25), the step-byte word
// (28, 29) and the checksum (8) to 0x77; the step is still read, so the parser checks none of
// these.
TEST(SongFile, WordsAtFourTwentyFourAndTwentyEightAreNotConsulted) {
    Bytes image = kOneStep;
    for (std::size_t i : {4u, 5u, 24u, 25u, 28u, 29u, 8u}) image[i] = 0x77;
    Song song;
    ASSERT_TRUE(ParseSong(image, "x.song", song));
    ASSERT_EQ(song.size(), 1u);
    EXPECT_EQ(song.get(0), (SongStep{0x0010, 0xFFFF}));
}

// A missing file and a six-byte file both give the bad-format message with the bare file name,
// without its folder.
TEST(SongFile, LoadNamesTheFileInItsMessage) {
    test::TempDir dir;
    Song song = ThreeSteps();
    EXPECT_EQ(LoadSong(dir.file("Song009.song"), song).message(), kBadFormat + "Song009.song");
    const auto path = dir.write("Song010.song", std::string("SNGH\x10\x00"));
    EXPECT_EQ(LoadSong(path, song).message(), kBadFormat + "Song010.song");
    EXPECT_EQ(song, ThreeSteps());
}

}  // namespace
}  // namespace veldo
