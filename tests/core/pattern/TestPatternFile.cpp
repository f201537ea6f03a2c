/*
 * Tests the pattern file layer: the byte image SerializePattern builds, the order and messages of
 * CheckPatternForSave, what SavePattern leaves on disk, and the four-byte probe HasPatternMagic.
 * The helpers file notes into a CPattern section and rebuild expected 8-byte events by hand, so
 * the writer's output is compared byte for byte. SectionEventsOf walks an image from its 32-byte
 * header chunk by chunk, which lets a test pick out one section's events. The save tests work in a
 * temporary directory and read the file back to see what a save wrote or left untouched.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempDir.h"
#include "common/Bytes.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "pattern/PatternFile.h"

namespace veldo {
namespace {

// Files a new shared note under the pad's track at the note's own BeatIndex, so its beat always
// agrees with its tick, and returns it so a test can hold on to it; the default velocity 100 is
// the value several tests expect to read back.
NotePtr AddNote(CPattern& pattern, int section, int pad, std::uint32_t time,
                std::uint8_t velocity = 100) {
    auto note = std::make_shared<CNote>(time, velocity);
    pattern.Section(section).Add(pad, note->BeatIndex(), note);
    return note;
}

// Joins a message with a section label, the way the checks name the failing section; with no label
// the result is the message alone.
std::string Msg(std::string_view text, std::string_view label = {}) {
    return std::string(text) + std::string(label);
}

// An 8-byte event as the writer lays it out.
Bytes Event(std::uint16_t time, int pad, int velocity) {
    // Four little-endian 16-bit words: the tick, 0x0480 plus the pad, the velocity times 128 and a
    // fixed 24; for example velocity 90 is written as 11520.
    ByteWriter w;
    w.u16le(time);
    w.u16le(static_cast<std::uint16_t>(0x0480 + pad));
    w.u16le(static_cast<std::uint16_t>(velocity * 128));
    w.u16le(24);
    return w.take();
}

// Copies count bytes starting at from; the caller must keep from + count within the bytes.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// The events of one section chunk of an image, the chunks walked one after another.
Bytes SectionEventsOf(const Bytes& image, int section) {
    const ByteReader r(image);
    // The header takes 32 bytes, so the first section chunk starts there.
    std::size_t at = 32;
    // The loop has no end test, so section must name a chunk that exists, 0 to 3 here.
    for (int s = 0;; ++s) {
        // Each chunk holds its event count at offset 14 and its events after a 24-byte chunk
        // header; a chunk with one event therefore moves the walk on by 32 bytes.
        const std::size_t n = r.u16le(at + 14);
        if (s == section) return Slice(image, at + 24, 8 * n);
        at += 24 + 8 * n;
    }
}

// An empty pattern gives the 32-byte header and four empty chunks in section order Main A, A Fill,
// Main B, B Fill: 32 + 4 × 24 = 128 bytes.
TEST(PatternWriter, NewEmptyPatternIs128BytesWithTheChecksumOfTheSections) {
    const CPattern pattern;
    const PatternAttributes attributes;
    // clang-format off
    const Bytes expected = {
        'P', 'T', 'S', 'H', 24, 0, 0, 0, 0x60, 0, 4, 0, 100, 0, 192, 0,
        2, 4, 0, 0, 0, 0, 0, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        'P', 'T', 'N', ' ', 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
        'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        'P', 'T', 'N', ' ', 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
        'A', ' ', 'F', 'I', 'L', 'L', ' ', ' ',
        'P', 'T', 'N', ' ', 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
        'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        'P', 'T', 'N', ' ', 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
        'B', ' ', 'F', 'I', 'L', 'L', ' ', ' ',
    };
    // clang-format on
    const Bytes image = SerializePattern(pattern, attributes);
    ASSERT_EQ(image.size(), 128u);
    EXPECT_EQ(image, expected);
}

// Tempo is read back at offset 12, the kit at offset 18 one lower than set (100 becomes 99), and
// the name at 24 with its leading spaces gone and padded to eight.
TEST(PatternWriter, HeaderCarriesTempoKitAndTrimmedName) {
    PatternAttributes attributes;
    attributes.tempo = 255;
    attributes.kit = 100;
    attributes.name = "  Funk ";
    const Bytes image = SerializePattern(CPattern{}, attributes);
    const ByteReader r(image);
    EXPECT_EQ(r.u16le(12), 255);
    EXPECT_EQ(r.u16le(18), 99);
    EXPECT_EQ(r.text(24, 8), "Funk    ");
}

// An empty name becomes eight spaces rather than being left out, so the header size never changes.
TEST(PatternWriter, NameIsCutAfterEightAndPaddedWithSpaces) {
    struct Case {
        const char* name;
        const char* written;
    } cases[] = {{"Groove123", "Groove12"}, {"Pop", "Pop     "}, {"", "        "}};
    for (const auto& c : cases) {
        PatternAttributes attributes;
        attributes.name = c.name;
        EXPECT_EQ(ByteReader(SerializePattern(CPattern{}, attributes)).text(24, 8), c.written)
            << c.name;
    }
}

// Main A has beats 0 and 1; tick 383 lies in beat 1 and is written, while tick 384 starts beat 2
// and is dropped from the image only.
TEST(PatternWriter, WritesNotesWithinTheLengthOnly) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {2, 2, 1, 1};
    AddNote(pattern, kMainA, 4, 383, 90);
    AddNote(pattern, kMainA, 4, 384, 90);  // beat 2 of a 2-beat section
    const Bytes image = SerializePattern(pattern, attributes);
    EXPECT_EQ(SectionEventsOf(image, kMainA), Event(383, 4, 90));
    const ByteReader r(image);
    // The chunk size at offset 4 is 16 plus 8 per event, the length is at 10 and the event count
    // at 14.
    EXPECT_EQ(r.u32le(32 + 4), 16u + 8u);
    EXPECT_EQ(r.u16le(32 + 10), 2);
    EXPECT_EQ(r.u16le(32 + 14), 1);
    EXPECT_EQ(image.size(), 128u + 8u);
    // The note stays in the model.
    EXPECT_EQ(pattern.Section(kMainA).CountPadNotes(), 2);
}

// Tick 199 is added after tick 200, both in beat 1, yet is written first, so the writer sorts by
// tick across the whole section and not just by beat.
TEST(PatternWriter, OrdersEventsByTickThenPadThenAddingOrder) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {4, 1, 1, 1};
    AddNote(pattern, kMainA, 2, 10, 1);  // Pad 3
    AddNote(pattern, kMainA, 0, 10, 2);  // Pad 1, same tick
    AddNote(pattern, kMainA, 5, 10, 3);  // two notes of one pad at one tick
    AddNote(pattern, kMainA, 5, 10, 4);
    AddNote(pattern, kMainA, 14, 0, 5);  // earlier tick on the last pad
    AddNote(pattern, kMainA, 0, 200, 6);
    AddNote(pattern, kMainA, 0, 199, 7);  // same beat, earlier tick, added later
    Bytes expected;
    for (const auto& e : {Event(0, 14, 5), Event(10, 0, 2), Event(10, 2, 1), Event(10, 5, 3),
                          Event(10, 5, 4), Event(199, 0, 7), Event(200, 0, 6)})
        expected.insert(expected.end(), e.begin(), e.end());
    EXPECT_EQ(SectionEventsOf(SerializePattern(pattern, attributes), kMainA), expected);
}

// Pads 15 and 21 are tracks beyond the pads, so B Fill's chunk holds only the pad 3 event, and the
// image grows by two events, 16 bytes.
TEST(PatternWriter, EachSectionInItsOwnChunkAndTracksBeyondThePadsAreNotWritten) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {1, 2, 3, 4};
    AddNote(pattern, kAFill, 1, 5);
    AddNote(pattern, kBFill, 3, 700, 127);
    AddNote(pattern, kBFill, 15, 6);
    AddNote(pattern, kBFill, 21, 7);
    const Bytes image = SerializePattern(pattern, attributes);
    EXPECT_EQ(SectionEventsOf(image, kMainA), Bytes{});
    EXPECT_EQ(SectionEventsOf(image, kAFill), Event(5, 1, 100));
    EXPECT_EQ(SectionEventsOf(image, kMainB), Bytes{});
    EXPECT_EQ(SectionEventsOf(image, kBFill), Event(700, 3, 127));
    const ByteReader r(image);
    // A Fill's chunk starts at 32 + 24 because Main A has no events.
    EXPECT_EQ(r.u16le(32 + 24 + 10), 2);  // A Fill length
    EXPECT_EQ(r.text(32 + 24 + 16, 8), "A FILL  ");
    EXPECT_EQ(image.size(), 128u + 16u);
}

// With every length at 128 all 200 notes fall inside their sections (the last tick, 199 × 97 =
// 19303, is in beat 100), pads i % 15 are all real pads, and the image is 32 + 96 + 1600 bytes.
TEST(PatternWriter, ChecksumIsTheSumOfEveryByteAfterTheHeader) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {128, 128, 128, 128};
    attributes.name = "Sum";
    for (std::uint32_t i = 0; i < 200; ++i)
        AddNote(pattern, static_cast<int>(i % 4), i % 15, i * 97, i % 128);
    const Bytes image = SerializePattern(pattern, attributes);
    unsigned sum = 0;
    for (std::size_t i = 32; i < image.size(); ++i) sum += image[i];
    // Only the low byte of the sum is stored at offset 8; byte 9 stays zero.
    EXPECT_EQ(image[8], sum % 256);
    EXPECT_EQ(image[9], 0);
    EXPECT_EQ(image.size(), 32u + 4 * 24 + 200 * 8);
}

// Sections are checked in order and only the first failure is reported; the labels for the fills
// carry a trailing space, so the expected strings must match exactly.
TEST(PatternChecks, LengthMustLieIn1To128) {
    struct Case {
        std::array<int, 4> length;
        std::string message;
    } cases[] = {
        {{1, 1, 1, 1}, ""},
        {{128, 128, 128, 128}, ""},
        {{0, 1, 1, 1}, Msg(msg::kPtnLength, " - Main A")},
        {{1, 129, 1, 1}, Msg(msg::kPtnLength, " - A Fill ")},
        {{1, 1, -3, 1}, Msg(msg::kPtnLength, " - Main B")},
        {{1, 1, 1, 65536}, Msg(msg::kPtnLength, " - B Fill ")},
        {{1, 0, 0, 0}, Msg(msg::kPtnLength, " - A Fill ")},  // the first failure only
    };
    for (const auto& c : cases) {
        PatternAttributes attributes;
        attributes.length = c.length;
        const Status status = CheckPatternForSave(CPattern{}, attributes);
        EXPECT_EQ(status.ok(), c.message.empty()) << c.message;
        EXPECT_EQ(status.message(), c.message);
    }
}

// For each section, 300 notes still pass and one more fails with that section's label from
// kPtnSectionLabels.
TEST(PatternChecks, ThreeHundredNotesPassThreeHundredAndOneFail) {
    for (int section = 0; section < 4; ++section) {
        CPattern pattern;
        PatternAttributes attributes;
        for (std::uint32_t i = 0; i < 300; ++i) AddNote(pattern, section, i % 15, i);
        EXPECT_TRUE(CheckPatternForSave(pattern, attributes)) << section;
        // Counted over all beats, also beyond the section length of 1.
        AddNote(pattern, section, 0, 192 * 50);
        const Status status = CheckPatternForSave(pattern, attributes);
        EXPECT_FALSE(status);
        EXPECT_EQ(status.message(), Msg(msg::kPtnTooManyNotes, msg::kPtnSectionLabels[section]));
    }
}

// Fifty extra notes on tracks 15 to 21 push the total past 300 and still pass, since only pad
// tracks are counted.
TEST(PatternChecks, NotesOnTracksBeyondThePadsAreNotCounted) {
    CPattern pattern;
    for (std::uint32_t i = 0; i < 300; ++i) AddNote(pattern, kMainB, 0, i);
    for (std::uint32_t i = 0; i < 50; ++i) AddNote(pattern, kMainB, 15 + i % 7, i);
    EXPECT_TRUE(CheckPatternForSave(pattern, PatternAttributes{}));
}

// The checks go section by section, length then note count within each, and the name comes after
// all sections.
TEST(PatternChecks, OrderIsLengthThenCountPerSectionThenName) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.name = "Bad!";
    for (std::uint32_t i = 0; i < 301; ++i) AddNote(pattern, kMainA, 0, i);
    attributes.length[kAFill] = 0;
    // Main A's 301 notes are reported ahead of A Fill's zero length, so the count of one section
    // comes before the length of the next.
    EXPECT_EQ(CheckPatternForSave(pattern, attributes).message(),
              Msg(msg::kPtnTooManyNotes, " - Main A"));
    attributes.length[kMainA] = 0;
    EXPECT_EQ(CheckPatternForSave(pattern, attributes).message(),
              Msg(msg::kPtnLength, " - Main A"));
    // With the notes cleared and the lengths valid, only the name is left to fail.
    pattern.Clear();
    attributes.length = {1, 1, 1, 1};
    EXPECT_EQ(CheckPatternForSave(pattern, attributes).message(), msg::kPtnName);
}

// Whitespace at either end, tabs and line breaks included, is trimmed before the test; inside the
// name letters, digits, spaces and & ' _ - pass, while !, . and an inner tab fail. Nine characters
// pass because only the writer cuts the name to eight.
TEST(PatternChecks, NameIsTrimmedThenTested) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"", true},           {"  Rock&Roll '9_-  ", true},
                 {"\tJazz\r\n", true}, {"Nine Char", true},
                 {"Bad!", false},      {"a.b", false},
                 {"x\ty", false}};
    for (const auto& c : cases) {
        PatternAttributes attributes;
        attributes.name = c.name;
        const Status status = CheckPatternForSave(CPattern{}, attributes);
        EXPECT_EQ(status.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(status.message(), msg::kPtnName);
        }
    }
}

// Replaces the old content with exactly the serialized image.
TEST(PatternSave, WritesTheImageAtomically) {
    test::TempDir dir;
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {3, 3, 2, 2};
    AddNote(pattern, kMainB, 7, 300, 64);
    const std::string path = dir.write("Ptn001.ptn", std::string("old content"));
    ASSERT_TRUE(SavePattern(pattern, attributes, path));
    EXPECT_EQ(test::ReadBytes(path), SerializePattern(pattern, attributes));
    EXPECT_TRUE(HasPatternMagic(path));
}

// A path in a directory that does not exist fails with kPtnCreateFailed and leaves no file at that
// path.
TEST(PatternSave, CreateFailureLeavesNothing) {
    test::TempDir dir;
    const Status status = SavePattern(CPattern{}, PatternAttributes{}, dir.file("missing/a.ptn"));
    EXPECT_FALSE(status);
    EXPECT_EQ(status.message(), msg::kPtnCreateFailed);
    EXPECT_FALSE(PathExists(dir.file("missing/a.ptn")));
}

// A failing check is returned before anything is written, so the old three bytes remain.
TEST(PatternSave, RefusesAPatternThatFailsTheChecks) {
    test::TempDir dir;
    PatternAttributes attributes;
    attributes.length[kMainB] = 129;
    const std::string path = dir.write("keep.ptn", std::string("old"));
    const Status status = SavePattern(CPattern{}, attributes, path);
    EXPECT_EQ(status.message(), Msg(msg::kPtnLength, " - Main B"));
    EXPECT_EQ(test::ReadBytes(path), Bytes({'o', 'l', 'd'}));
}

// Only an exact, case-sensitive "PTSH" in the first four bytes counts; a shorter file, a missing
// path and a directory all give false.
TEST(PatternMagic, LooksAtTheFirstFourBytes) {
    test::TempDir dir;
    EXPECT_TRUE(HasPatternMagic(dir.write("a.ptn", std::string("PTSH"))));
    EXPECT_TRUE(HasPatternMagic(dir.write("b.ptn", SerializePattern(CPattern{}, {}))));
    EXPECT_FALSE(HasPatternMagic(dir.write("c.ptn", std::string("PTS"))));
    EXPECT_FALSE(HasPatternMagic(dir.write("d.ptn", std::string("ptsh...."))));
    EXPECT_FALSE(HasPatternMagic(dir.write("e.kit", std::string("KITH\x10\0\0\0", 8))));
    EXPECT_FALSE(HasPatternMagic(dir.file("none.ptn")));
    EXPECT_FALSE(HasPatternMagic(dir.path()));
}

}  // namespace
}  // namespace veldo
