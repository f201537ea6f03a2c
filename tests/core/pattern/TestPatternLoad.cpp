/*
 * Loads pattern files into the editor model and checks where everything lands: each section's
 * notes under their track and beat index, the four section lengths, and the kit, name and tempo
 * attributes. Some images come from SavePattern, as a round trip. Others are RawPattern images
 * built by hand, to reach cases the writer never produces. Each file note goes through the note
 * table given to LoadPatternIntoModel and lands on the first track whose entry matches, as the
 * reverse-lookup cases show. A refused file leaves the model and the attributes as they were.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PtnImage.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "pattern/CPattern.h"
#include "pattern/PatternFile.h"
#include "pattern/PatternLoad.h"

namespace veldo {
namespace {

using test::Build;
using test::NoteEvent;
using test::RawPattern;
using test::TypedEvent;

// Each pad plays a note of its own: 36, 37, ... 50.
NoteTable DistinctTable() {
    // The table is value-initialised, so every entry after the first 15 stays 0.
    NoteTable table{};
    for (std::size_t pad = 0; pad < 15; ++pad) table[pad] = static_cast<std::uint8_t>(36 + pad);
    return table;
}

// A note reduced to what the checks compare; the defaulted equality lets whole vectors of hits be
// compared at once.
struct Hit {
    std::uint32_t time;
    int velocity;
    bool operator==(const Hit&) const = default;
};

// The notes of one track, in track order, each checked to sit under its own beat index.
std::vector<Hit> Hits(const CPattern& pattern, int section, int track) {
    std::vector<Hit> hits;
    // Notes come out in the track's own order, so two notes at one tick are compared in the order
    // they were added. Each key must equal the note's own BeatIndex, which catches a note filed
    // under the wrong beat.
    for (const auto& [beat, note] : pattern.Section(section).Track(track)->Notes()) {
        EXPECT_EQ(beat, note->BeatIndex());
        hits.push_back({note->Time(), note->Velocity()});
    }
    return hits;
}

// Files the note under the beat its time falls in, as the loader does, and returns it so a test
// can hold on to it while the model changes.
NotePtr AddNote(CPattern& pattern, int section, int pad, std::uint32_t time,
                std::uint8_t velocity) {
    auto note = std::make_shared<CNote>(time, velocity);
    pattern.Section(section).Add(pad, note->BeatIndex(), note);
    return note;
}

TEST(PatternLoad, SavedPatternComesBackWithDistinctNotes) {
    test::TempDir dir;
    CPattern saved;
    PatternAttributes attributes;
    attributes.length = {4, 4, 2, 2};
    attributes.kit = 12;
    attributes.name = "Back";
    AddNote(saved, kMainA, 0, 0, 100);
    AddNote(saved, kMainA, 0, 0, 20);  // two at one tick, kept in order
    AddNote(saved, kMainA, 6, 500, 127);
    AddNote(saved, kAFill, 14, 767, 1);
    AddNote(saved, kMainB, 3, 383, 64);
    // Main B is 2 beats long, so its ticks end at 2 × 192 − 1 = 383, and 384 is the first tick
    // past it.
    AddNote(saved, kMainB, 3, 384, 64);  // beyond Main B's length: not saved
    const std::string path = dir.file("Ptn003.ptn");
    ASSERT_TRUE(SavePattern(saved, attributes, path));

    CPattern pattern;
    PatternAttributes loaded;
    loaded.tempo = 180;
    // The table gives pad i the note 36 + i, so every note comes back to its own pad's track.
    ASSERT_TRUE(LoadPatternIntoModel(path, DistinctTable(), pattern, loaded));
    EXPECT_EQ(Hits(pattern, kMainA, 0), (std::vector<Hit>{{0, 100}, {0, 20}}));
    EXPECT_EQ(Hits(pattern, kMainA, 6), (std::vector<Hit>{{500, 127}}));
    EXPECT_EQ(Hits(pattern, kAFill, 14), (std::vector<Hit>{{767, 1}}));
    EXPECT_EQ(Hits(pattern, kMainB, 3), (std::vector<Hit>{{383, 64}}));
    // A LastBeat of -1 marks an empty section: B Fill had no notes to save.
    EXPECT_EQ(pattern.Section(kBFill).LastBeat(), -1);
    EXPECT_EQ(loaded.length, (std::array<int, 4>{4, 4, 2, 2}));
    EXPECT_EQ(loaded.kit, 12);
    EXPECT_EQ(loaded.name, "Back");
    EXPECT_EQ(loaded.tempo, 180);  // the file's tempo (100) is not applied
}

TEST(PatternLoad, AFillTakesTheMainALengthAndMainBKeepsItsOwn) {
    test::TempDir dir;
    RawPattern p;
    p.sections[0].length = 3;
    p.sections[1].length = 8;
    p.sections[1].events = {NoteEvent(7 * 192, 1, 90)};  // within A Fill's own 8 beats
    p.sections[2].length = 5;
    p.sections[3].length = 6;
    CPattern pattern;
    PatternAttributes attributes;
    ASSERT_TRUE(
        LoadPatternIntoModel(dir.write("a.ptn", Build(p)), DistinctTable(), pattern, attributes));
    // A Fill's own length of 8 is replaced by Main A's 3, while Main B and B Fill keep 5 and 6.
    EXPECT_EQ(attributes.length, (std::array<int, 4>{3, 3, 5, 6}));
    // Notes were taken with A Fill's file length, before the pairing.
    EXPECT_EQ(Hits(pattern, kAFill, 1), (std::vector<Hit>{{7 * 192, 90}}));
}

TEST(PatternLoad, HeaderOfTwoSectionsFillsMainAAndAFillOnly) {
    test::TempDir dir;
    RawPattern p;
    // With a section count of 2, only the first two sections are read, although all four carry a
    // note.
    p.sectionCount = 2;
    for (auto& s : p.sections) {
        s.length = 2;
        s.events = {NoteEvent(10, 5, 70)};
    }
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {9, 9, 9, 9};
    AddNote(pattern, kMainB, 0, 0, 1);  // what was there before goes
    ASSERT_TRUE(
        LoadPatternIntoModel(dir.write("two.ptn", Build(p)), DistinctTable(), pattern, attributes));
    EXPECT_EQ(Hits(pattern, kMainA, 5), (std::vector<Hit>{{10, 70}}));
    EXPECT_EQ(Hits(pattern, kAFill, 5), (std::vector<Hit>{{10, 70}}));
    EXPECT_EQ(pattern.Section(kMainB).LastBeat(), -1);
    EXPECT_EQ(pattern.Section(kBFill).LastBeat(), -1);
    // Main B and B Fill both come back with length 1: neither the 9 set before the load nor the 2
    // written in the file.
    EXPECT_EQ(attributes.length, (std::array<int, 4>{2, 2, 1, 1}));
}

TEST(PatternLoad, TakesOnlyNoteOnsWithinTheLength) {
    test::TempDir dir;
    RawPattern p;
    p.sections[0].length = 2;
    p.sections[0].events = {NoteEvent(383, 0, 10), NoteEvent(384, 0, 11),
                            TypedEvent(5, 2, 9, 36, 12),  // controller: not a note
                            TypedEvent(6, 20, 9, 0, 13),  // type without a message
                            TypedEvent(7, 0, 3, 1, 14)};  // a note on another channel still counts
    CPattern pattern;
    PatternAttributes attributes;
    ASSERT_TRUE(
        LoadPatternIntoModel(dir.write("a.ptn", Build(p)), DistinctTable(), pattern, attributes));
    // 383 is the last tick of beat 1 and is kept; 384 starts beat 2, past a length of 2, and is
    // dropped. The controller and the event of unknown type are dropped too, which leaves two pad
    // notes.
    EXPECT_EQ(Hits(pattern, kMainA, 0), (std::vector<Hit>{{383, 10}}));
    EXPECT_EQ(Hits(pattern, kMainA, 1), (std::vector<Hit>{{7, 14}}));
    EXPECT_EQ(pattern.Section(kMainA).CountPadNotes(), 2);
}

TEST(PatternLoad, PadsComeBackThroughTheReverseLookup) {
    test::TempDir dir;
    RawPattern p;
    for (int pad = 0; pad < 15; ++pad)
        p.sections[0].events.push_back(NoteEvent(static_cast<std::uint16_t>(pad), pad, 100));
    const std::string path = dir.write("all.ptn", Build(p));

    struct Case {
        const char* what;
        NoteTable table;
        std::vector<int> trackOfPad;  // where each pad's note lands
    };
    NoteTable shared = DistinctTable();
    shared[9] = shared[8];  // Pad 9 R plays Pad 9's note
    shared[12] = shared[2];
    // With shared entries the first matching track wins: pad 9 lands on track 8 and pad 12 on
    // track 2. With all entries zero, every pad finds track 0 first.
    const Case cases[] = {
        {"distinct", DistinctTable(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"all zero", NoteTable{}, std::vector<int>(15, 0)},
        {"shared notes", shared, {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 10, 11, 2, 13, 14}},
    };
    for (const auto& c : cases) {
        CPattern pattern;
        PatternAttributes attributes;
        ASSERT_TRUE(LoadPatternIntoModel(path, c.table, pattern, attributes)) << c.what;
        // -1 marks a pad whose note never landed, so a lost note shows up as a mismatch.
        std::vector<int> landed(15, -1);
        for (int track = 0; track < CPatternSection::kTrackCount; ++track)
            for (const auto& [beat, note] : pattern.Section(kMainA).Track(track)->Notes())
                landed[note->Time()] = track;  // the time tells the pad
        EXPECT_EQ(landed, c.trackOfPad) << c.what;
    }
}

TEST(PatternLoad, TracksBeyondThePadsAreKeptUpTo21AndDroppedFrom22) {
    test::TempDir dir;
    NoteTable table = DistinctTable();
    // Tracks 20 and 22 get notes of their own so a file note can reach each of them; track 20 is
    // kept, and 22 lies past the last kept track.
    table[20] = 90;
    table[22] = 91;
    RawPattern p;
    p.sections[0].length = 8;
    p.sections[0].events = {NoteEvent(0, 0, 100), TypedEvent(5 * 192, 0, 9, 20, 50),
                            TypedEvent(7 * 192, 0, 9, 22, 60)};
    CPattern pattern;
    PatternAttributes attributes;
    ASSERT_TRUE(LoadPatternIntoModel(dir.write("x.ptn", Build(p)), table, pattern, attributes));
    const auto& section = pattern.Section(kMainA);
    EXPECT_EQ(Hits(pattern, kMainA, 20), (std::vector<Hit>{{5 * 192, 50}}));
    // The kept note at 5 × 192 sets the last beat to 5; the dropped one at 7 × 192 would have made
    // it 7.
    EXPECT_EQ(section.LastBeat(), 5);  // the note on track 22 was dropped
    // The note on track 20 is kept but not counted among the pad notes.
    EXPECT_EQ(section.CountPadNotes(), 1);
    // Written again, only the pad note goes out.
    const Bytes image = SerializePattern(pattern, attributes);
    EXPECT_EQ(ByteReader(image).u16le(32 + 14), 1);
}

TEST(PatternLoad, KitIsTheFileFieldPlusOne) {
    test::TempDir dir;
    RawPattern p;
    // The file holds the kit one below the value shown.
    p.kitIndex = 99;
    p.name = "  Sp ace";
    CPattern pattern;
    PatternAttributes attributes;
    ASSERT_TRUE(
        LoadPatternIntoModel(dir.write("k.ptn", Build(p)), NoteTable{}, pattern, attributes));
    EXPECT_EQ(attributes.kit, 100);
    EXPECT_EQ(attributes.name, "  Sp ace");  // padding goes, leading blanks stay as written
}

TEST(PatternLoad, TempoZeroInTheFileChangesNothing) {
    test::TempDir dir;
    RawPattern p;
    p.tempo = 0;
    // A pad note at tick 1 still loads from a file whose tempo is zero.
    p.sections[0].events = {NoteEvent(1, 0, 1)};
    CPattern pattern;
    PatternAttributes attributes;
    attributes.tempo = 100;
    ASSERT_TRUE(
        LoadPatternIntoModel(dir.write("t.ptn", Build(p)), NoteTable{}, pattern, attributes));
    EXPECT_EQ(attributes.tempo, 100);
    EXPECT_EQ(pattern.Section(kMainA).CountPadNotes(), 1);
}

TEST(PatternLoad, RefusedFilesLeaveTheModelAsItWas) {
    test::TempDir dir;
    // Overwriting one of the first four bytes spoils the header. The second case drops the last
    // byte, and the third is empty.
    Bytes noMagic = Build(RawPattern{});
    noMagic[3] = 'X';
    Bytes cut = Build(RawPattern{});
    cut.resize(cut.size() - 1);
    struct Case {
        std::string name;
        Bytes image;
    } cases[] = {{"Kit001.kit", noMagic}, {"Ptn009.ptn", cut}, {"empty.ptn", {}}};
    for (const auto& c : cases) {
        CPattern pattern;
        // The note and the attributes set up before each load are what must survive the refusal.
        const NotePtr kept = AddNote(pattern, kBFill, 2, 77, 33);
        PatternAttributes attributes;
        attributes.length = {5, 5, 6, 6};
        attributes.name = "Mine";
        attributes.kit = 9;
        const Status status =
            LoadPatternIntoModel(dir.write(c.name, c.image), DistinctTable(), pattern, attributes);
        EXPECT_FALSE(status) << c.name;
        // The message names the file by its name alone, not by its full path.
        EXPECT_EQ(status.message(), std::string(msg::kIncorrectFormatFile) + c.name);
        EXPECT_EQ(Hits(pattern, kBFill, 2), (std::vector<Hit>{{77, 33}})) << c.name;
        EXPECT_EQ(attributes.length, (std::array<int, 4>{5, 5, 6, 6}));
        EXPECT_EQ(attributes.name, "Mine");
        EXPECT_EQ(attributes.kit, 9);
    }
    // A file that does not exist is refused with the same message.
    CPattern pattern;
    PatternAttributes attributes;
    EXPECT_EQ(
        LoadPatternIntoModel(dir.file("none.ptn"), NoteTable{}, pattern, attributes).message(),
        std::string(msg::kIncorrectFormatFile) + "none.ptn");
}

}  // namespace
}  // namespace veldo
