/*
 * Tests the pattern file reader against images built field by field, plus one made by the real
 * writer. Parse fills the header values and up to four sections, and turns each event into a
 * packed message. A note event's key goes through the note table, so SetTable or LoadNoteTable
 * must come before Parse for notes to map, and that table survives later parses. Each Parse first
 * clears what the previous one left. A refused parse leaves every accessor answering zero or
 * empty, and its message is kIncorrectFormatFile followed by the file name.
 */
#include <gtest/gtest.h>

#include <string>

#include "PtnImage.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "pattern/CPattern.h"
#include "pattern/CPtnFile.h"
#include "pattern/PatternFile.h"

namespace veldo {
namespace {

using test::Build;
using test::NoteEvent;
using test::RawPattern;
using test::TypedEvent;

// Packs the status and two data bytes from low to high, as the reader does: Message(0x99, 36, 100)
// is 0x642499.
std::uint32_t Message(unsigned status, unsigned data1, unsigned data2) {
    return status | (data1 << 8) | (data2 << 16);
}

// Builds a note table from (pad, note) pairs; every other entry stays zero.
NoteTable Table(std::initializer_list<std::pair<int, int>> entries) {
    NoteTable table{};
    for (const auto& [pad, note] : entries)
        table[static_cast<std::size_t>(pad)] = static_cast<std::uint8_t>(note);
    return table;
}

// A valid file with something in every field and every section.
RawPattern Sample() {
    RawPattern p;
    p.tempo = 96;
    p.kitIndex = 41;
    p.name = "Shuffle";
    // The sections differ in length and events, and the third is left empty, so a reader that
    // mixes up sections or drops an empty one fails the checks.
    p.sections[0] = {4, {NoteEvent(0, 0, 100), NoteEvent(96, 2, 64)}, "A"};
    p.sections[1] = {2, {NoteEvent(383, 14, 127)}, "A FILL"};
    p.sections[2] = {3, {}, "B"};
    // The last event is not a note: type 2 on channel 3 with key 7 and value 90, which must come
    // out as Message(0xB3, 7, 90).
    p.sections[3] = {1, {NoteEvent(5, 7, 1), TypedEvent(6, 2, 3, 7, 90)}, "B FILL"};
    return p;
}

TEST(CPtnFile, ReadsHeaderSectionsAndNoteEventsThroughTheTable) {
    CPtnFile file;
    file.SetTable(Table({{0, 36}, {2, 38}, {7, 46}, {14, 49}}));
    // The table must be set before Parse because notes are mapped while reading: pad 0 becomes key
    // 36 and pad 14 becomes key 49.
    ASSERT_TRUE(file.Parse(Build(Sample()), "Ptn001.ptn"));
    EXPECT_EQ(file.SectionCount(), 4);
    EXPECT_EQ(file.Tempo(), 96);
    EXPECT_EQ(file.TicksPerBeat(), 192);
    EXPECT_EQ(file.BeatUnitPower(), 2);
    EXPECT_EQ(file.BeatsPerBar(), 4);
    EXPECT_EQ(file.KitIndex(), 41);
    // The name comes back padded to eight characters, not trimmed.
    EXPECT_EQ(file.Name(), "Shuffle ");
    // 60,000,000 microseconds a minute divided by 96 beats gives 625000.
    EXPECT_EQ(file.MicrosecondsPerBeat(), 625000u);

    const int lengths[] = {4, 2, 3, 1};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(file.SectionLength(s), lengths[s]) << s;
    EXPECT_EQ(file.Events(0),
              (std::vector<PtnEvent>{{0, Message(0x99, 36, 100)}, {96, Message(0x99, 38, 64)}}));
    EXPECT_EQ(file.Events(1), (std::vector<PtnEvent>{{383, Message(0x99, 49, 127)}}));
    EXPECT_TRUE(file.Events(2).empty());
    EXPECT_EQ(file.Events(3),
              (std::vector<PtnEvent>{{5, Message(0x99, 46, 1)}, {6, Message(0xB3, 7, 90)}}));
}

TEST(CPtnFile, SectionIndexesOutsideZeroToThreeAnswerNothing) {
    CPtnFile file;
    ASSERT_TRUE(file.Parse(Build(Sample()), "x.ptn"));
    // Covers both negative and too-large indexes, including 4, the first index past the last
    // section.
    for (int s : {-1, 4, 5, 100}) {
        EXPECT_EQ(file.SectionLength(s), 0) << s;
        EXPECT_TRUE(file.Events(s).empty()) << s;
    }
}

TEST(CPtnFile, EventTypesBecomeTheirStatusBytes) {
    struct Case {
        unsigned type;
        unsigned status;
    } cases[] = {{1, 0xA0}, {2, 0xB0}, {3, 0xC0}, {4, 0xD0}, {5, 0xE0}, {6, 0xB0}, {7, 0xB0}};
    for (const auto& c : cases) {
        RawPattern p;
        // Key 0x7F is in the table, and value 0xFF fills all eight value bits (0xFF << 7 is
        // 0x7F80), so a wrong mask or a stray table lookup would change the expected message.
        p.sections[0].events = {TypedEvent(12, c.type, 5, 0x7F, 0xFF)};
        CPtnFile file;
        file.SetTable(Table({{0x7F, 1}}));
        ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
        // The key goes out as it is; only note events look at the table.
        EXPECT_EQ(file.Events(0), (std::vector<PtnEvent>{{12, Message(c.status | 5, 0x7F, 0xFF)}}))
            << c.type;
    }
}

TEST(CPtnFile, EventTypes8To31HaveNoMessageAndAreSkipped) {
    RawPattern p;
    for (unsigned type = 0; type < 32; ++type)
        p.sections[0].events.push_back(TypedEvent(static_cast<std::uint16_t>(type), type, 0, 3, 1));
    p.sections[1].events = {NoteEvent(0, 1, 50)};
    CPtnFile file;
    file.SetTable(Table({{3, 40}, {1, 37}}));
    ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
    // Types 0 to 7 in order. Only type 0 is a note, so only it turns key 3 into 40 through the
    // table.
    const unsigned statuses[] = {0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xB0, 0xB0};
    std::vector<PtnEvent> want;
    for (unsigned type = 0; type < 8; ++type)
        want.push_back(
            {static_cast<std::uint16_t>(type), Message(statuses[type], type == 0 ? 40 : 3, 1)});
    EXPECT_EQ(file.Events(0), want);
    // The walk goes on behind the skipped events.
    EXPECT_EQ(file.Events(1), (std::vector<PtnEvent>{{0, Message(0x99, 37, 50)}}));
}

TEST(CPtnFile, HeaderCountOfTwoReadsTwoSections) {
    RawPattern p = Sample();
    // The header's count wins over the chunks present: the third and fourth chunks are still in
    // the image but are not read.
    p.sectionCount = 2;
    CPtnFile file;
    ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
    EXPECT_EQ(file.SectionCount(), 2);
    EXPECT_EQ(file.SectionLength(1), 2);
    EXPECT_EQ(file.SectionLength(2), 0);
    EXPECT_TRUE(file.Events(3).empty());
    // Nor must the chunks the count leaves out be present.
    p.sections.resize(2);
    ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
    EXPECT_EQ(file.Events(1).size(), 1u);
}

TEST(CPtnFile, SectionCountAbove4ReadsFour) {
    RawPattern p = Sample();
    p.sectionCount = 0xFFFF;
    CPtnFile file;
    ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
    // SectionCount reports the header value as written, while only four sections are read.
    EXPECT_EQ(file.SectionCount(), 0xFFFF);
    EXPECT_EQ(file.SectionLength(3), 1);
    EXPECT_EQ(file.Events(3).size(), 2u);
}

TEST(CPtnFile, EventCountBeyondTheFileIsRefused) {
    Bytes image = Build(Sample());
    // The header ends at byte 32. In the first section chunk the tag, size, a zero word, the
    // length and another zero word come first, so bytes 14 and 15 hold the event count.
    image[32 + 14] = 0xFF;  // Main A announces 0xFFFF events
    image[32 + 15] = 0xFF;
    CPtnFile file;
    const Status status = file.Parse(image, "Ptn007.ptn");
    EXPECT_FALSE(status);
    EXPECT_EQ(status.message(), std::string(msg::kIncorrectFormatFile) + "Ptn007.ptn");
}

TEST(CPtnFile, EventCount0xFFFFIsReadWhenTheEventsAreThere) {
    RawPattern p;
    p.sectionCount = 1;
    p.sections.resize(1);
    p.sections[0].length = 128;
    // 0xFFFF events of 8 bytes each is the largest count the 16-bit field can hold. All of them
    // are present, so the size check must accept them; their times run from 0 to 0xFFFE.
    for (std::uint32_t i = 0; i < 0xFFFF; ++i)
        p.sections[0].events.push_back(NoteEvent(static_cast<std::uint16_t>(i), 0, 1));
    CPtnFile file;
    ASSERT_TRUE(file.Parse(Build(p), "big.ptn"));
    EXPECT_EQ(file.Events(0).size(), 0xFFFFu);
    EXPECT_EQ(file.Events(0).back().time, 0xFFFE);
}

TEST(CPtnFile, EveryTruncationOfAValidFileIsRefused) {
    const Bytes image = Build(Sample());
    CPtnFile file;
    // Every length from 0 to one short of the full image, so each field boundary is cut once.
    for (std::size_t size = 0; size < image.size(); ++size) {
        // Each prefix in a buffer of its own, so a read past its end would be a read past the
        // buffer (caught by the sanitizer builds).
        const Bytes prefix(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        const Status status = file.Parse(prefix, "cut.ptn");
        EXPECT_FALSE(status) << size;
        EXPECT_EQ(status.message(), std::string(msg::kIncorrectFormatFile) + "cut.ptn") << size;
        // A refused parse must also leave no partial results behind.
        EXPECT_EQ(file.SectionCount(), 0) << size;
        EXPECT_TRUE(file.Events(0).empty()) << size;
    }
    EXPECT_TRUE(file.Parse(image, "whole.ptn"));
}

TEST(CPtnFile, HeaderWithNoSectionsIsAFile) {
    RawPattern p;
    p.sectionCount = 0;
    p.sections.clear();
    CPtnFile file;
    ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
    EXPECT_EQ(file.SectionLength(0), 0);
}

TEST(CPtnFile, ParsingClearsWhatThePreviousParseLeft) {
    CPtnFile file;
    ASSERT_TRUE(file.Parse(Build(Sample()), "a.ptn"));
    RawPattern small;
    small.sectionCount = 1;
    small.sections.resize(1);
    small.name = "";
    ASSERT_TRUE(file.Parse(Build(small), "b.ptn"));
    EXPECT_EQ(file.SectionLength(1), 0);
    EXPECT_TRUE(file.Events(0).empty());
    EXPECT_TRUE(file.Events(3).empty());
    // An empty name is padded to eight spaces, and the earlier "Shuffle " does not survive.
    EXPECT_EQ(file.Name(), "        ");
    // And a refused parse leaves nothing at all.
    ASSERT_TRUE(file.Parse(Build(Sample()), "a.ptn"));
    // Only the four-byte magic is present. That is too short, so the parse is refused, and the
    // earlier tempo and sections are dropped.
    EXPECT_FALSE(file.Parse(Bytes{'P', 'T', 'S', 'H'}, "c.ptn"));
    EXPECT_EQ(file.Tempo(), 0);
    EXPECT_EQ(file.SectionLength(0), 0);
    EXPECT_TRUE(file.Events(0).empty());
}

TEST(CPtnFile, TempoZeroIsStoredAndHasNoMicrosecondsPerBeat) {
    RawPattern p = Sample();
    p.tempo = 0;
    CPtnFile file;
    ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
    EXPECT_EQ(file.Tempo(), 0);
    // With tempo 0 there is no quotient, so the result is nullopt; tempo 1 gives the full
    // 60000000.
    EXPECT_EQ(file.MicrosecondsPerBeat(), std::nullopt);
    p.tempo = 1;
    ASSERT_TRUE(file.Parse(Build(p), "x.ptn"));
    EXPECT_EQ(file.MicrosecondsPerBeat(), 60000000u);
}

TEST(CPtnFile, ParsesFromAPathWithoutLookingAtTheMagic) {
    test::TempDir dir;
    Bytes image = Build(Sample());
    // The magic is spoiled, yet the parse from a path still succeeds, so this reader does not
    // check it.
    image[0] = 'X';
    CPtnFile file;
    ASSERT_TRUE(file.Parse(dir.write("Ptn002.ptn", image)));
    EXPECT_EQ(file.SectionLength(0), 4);
    const Status missing = file.Parse(dir.file("none.ptn"));
    // The message names the file by its base name, not by the full temporary path.
    EXPECT_EQ(missing.message(), std::string(msg::kIncorrectFormatFile) + "none.ptn");
}

TEST(CPtnFile, NoteTableIsReplacedOnlyByAFileThatOpens) {
    test::TempDir dir;
    CPtnFile file;
    EXPECT_EQ(file.Table(), NoteTable{});
    // A two-entry key mapping: pad 0 -> 36, pad 1 -> 38.
    ByteWriter w;
    // The header holds the tag, size 16, two zero bytes, an entry count of 2, a zero word and the
    // padded name. Then one NMP chunk of 4 bytes holds the pad/key pairs.
    w.ascii("NMPH");
    w.u32le(16);
    w.u8(0);
    w.u8(0);
    w.u16le(2);
    w.u32le(0);
    w.padded("Cfg", 8);
    w.ascii("NMP ");
    w.u32le(4);
    for (int b : {0, 36, 1, 38}) w.u8(static_cast<std::uint8_t>(b));
    ASSERT_TRUE(file.LoadNoteTable(dir.write("Config001.map", w.take())));
    EXPECT_EQ(file.Table(), Table({{0, 36}, {1, 38}}));
    // A failed load keeps the previous table rather than clearing it.
    EXPECT_FALSE(file.LoadNoteTable(dir.file("none.map")));
    EXPECT_EQ(file.Table(), Table({{0, 36}, {1, 38}}));
    // Parsing keeps the table.
    ASSERT_TRUE(file.Parse(Build(Sample()), "x.ptn"));
    // Pad 0 of the first event maps through the loaded table to 36.
    EXPECT_EQ(file.Events(0).front().message, Message(0x99, 36, 100));
}

TEST(CPtnFile, ReadsBackWhatTheWriterWrote) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {2, 2, 5, 5};
    attributes.kit = 7;
    attributes.tempo = 140;
    attributes.name = "Round";
    pattern.Section(kMainB).Add(3, 4, std::make_shared<CNote>(4 * 192 + 191, 77));
    CPtnFile file;
    file.SetTable(Table({{3, 42}}));
    ASSERT_TRUE(file.Parse(SerializePattern(pattern, attributes), "r.ptn"));
    EXPECT_EQ(file.Tempo(), 140);
    // The writer stores the kit one lower, so kit 7 reads back as index 6.
    EXPECT_EQ(file.KitIndex(), 6);
    EXPECT_EQ(file.Name(), "Round   ");
    EXPECT_EQ(file.SectionLength(2), 5);
    // Main B is section 2. The note on track 3 goes out as key 42 through the table, and its time
    // of 959 is kept whole.
    EXPECT_EQ(file.Events(2), (std::vector<PtnEvent>{{4 * 192 + 191, Message(0x99, 42, 77)}}));
}

}  // namespace
}  // namespace veldo
