// A MIDI file's drum notes as one pattern section: which notes are taken and on which pad, how
// their times come to 192 ticks per beat, what becomes of notes that meet on one pad and tick,
// the section's length and the pattern's tempo, what is left out and how it is reported, and
// the pattern's own rules on the result.
#include <gtest/gtest.h>

#include "SmfImage.h"
#include "common/Messages.h"
#include "pattern/CPattern.h"
#include "pattern/PatternAttributes.h"
#include "player/MidiImport.h"

namespace veldo {
namespace {

using test::Smf;
using test::SmfTrack;

// Pads 0-3 play 36, 38, 42, 46; pad 5 plays 38 too (the first pad wins).
NoteTable Table() {
    NoteTable table{};
    table[0] = 36;
    table[1] = 38;
    table[2] = 42;
    table[3] = 46;
    table[5] = 38;
    table[20] = 49;  // not a pad: the table reaches further than the 15 pads
    return table;
}

MidiImport Import(const Bytes& image, std::optional<int> channel = kImportDefaultChannel) {
    MidiFileContents file;
    const Status status = ParseMidiFile(image, "groove.mid", file);
    EXPECT_TRUE(status) << status.message();
    return ImportMidiNotes(file, channel, Table());
}

struct RescaleCase {
    std::uint16_t division;
    std::uint32_t tick;
    std::uint32_t want;
};

TEST(MidiImport, TimesAreRescaledTo192TicksPerBeatToTheNearestTick) {
    const RescaleCase cases[] = {
        {96, 48, 96},   {96, 95, 190}, {192, 191, 191}, {480, 480, 192},
        {480, 160, 64},                                               // triplet
        {480, 1, 0},    {480, 2, 1},   {384, 1, 1},     {384, 3, 2},  // halves round up
        {960, 2, 0},    {960, 3, 1},   {24, 1, 8},      {96, 96 * 127 + 95, 192 * 127 + 190},
    };
    for (const auto& c : cases) {
        SmfTrack t;
        t.Note(c.tick, 10, 36, 99).End(0);
        const MidiImport import = Import(Smf(0, c.division, {t}));
        ASSERT_EQ(import.section.hits.size(), 1u) << c.division << " " << c.tick;
        EXPECT_EQ(import.section.hits[0], (PadHit{0, c.want, 99})) << c.division << " " << c.tick;
    }
}

TEST(MidiImport, NotesGoToTheFirstPadOfTheirNoteByTickThenPad) {
    SmfTrack t;
    t.Note(0, 10, 42, 70)
        .Note(0, 10, 36, 110)
        .Note(0, 10, 38, 90)  // pad 1, not pad 5
        .Note(48, 10, 46, 1)
        .Note(0, 10, 42, 0)     // velocity 0: a note-off
        .At(0, {0x89, 36, 64})  // a note-off
        .End(48);
    const MidiImport import = Import(Smf(0, 96, {t}));
    const std::vector<PadHit> want = {{0, 0, 110}, {1, 0, 90}, {2, 0, 70}, {3, 96, 1}};
    EXPECT_EQ(import.section.hits, want);
    EXPECT_TRUE(import.leftOut.empty());
    EXPECT_EQ(import.section.length, 1);
}

TEST(MidiImport, NotesMeetingOnOnePadAndTickBecomeTheLouderOne) {
    SmfTrack t;
    // 480 ticks per beat: ticks 0 and 1 both land on tick 0; 38 twice at 240 (96).
    t.Note(0, 10, 36, 60).Note(1, 10, 36, 100).Note(239, 10, 38, 90).Note(0, 10, 38, 40).End(0);
    const MidiImport import = Import(Smf(0, 480, {t}));
    EXPECT_EQ(import.section.hits, (std::vector<PadHit>{{0, 0, 100}, {1, 96, 90}}));
    EXPECT_EQ(import.merged, 2);
}

// Notes past the last tick a pattern can hold (2^32 - 1 of its ticks; a file may say far more)
// meet on that tick, by pad and in order, and the section's length refuses them.
TEST(MidiImport, NotesBeyondWhatAPatternCanHoldMeetOnItsLastTick) {
    SmfTrack t;
    // 11 ticks per quarter: 0x0FFFFFFF ticks are about 4.6 billion of the pattern's.
    t.Note(0, 10, 36, 50)
        .Note(0x0FFFFFFF, 10, 38, 60)
        .Note(0x0FFFFFFF, 10, 36, 70)
        .Note(0, 10, 38, 80)
        .End(0);
    const MidiImport import = Import(Smf(0, 11, {t}));
    const std::vector<PadHit> want = {{0, 0, 50}, {0, UINT32_MAX, 70}, {1, UINT32_MAX, 80}};
    EXPECT_EQ(import.section.hits, want);
    EXPECT_EQ(import.merged, 1);
    EXPECT_FALSE(CheckMidiImport(import, kMainA, "groove.mid"));
}

TEST(MidiImport, LeftOutNotesAreCountedByNoteAndChannel) {
    SmfTrack drums;
    drums.Note(0, 10, 36, 100).Note(0, 10, 49, 100).Note(10, 10, 49, 90).Note(0, 10, 37, 80).End(0);
    SmfTrack bass;
    bass.Note(0, 1, 36, 100).Note(96, 1, 36, 100).Note(0, 2, 40, 100).End(0);
    const Bytes image = Smf(1, 96, {drums, bass});

    const MidiImport import = Import(image);
    EXPECT_EQ(import.section.hits, (std::vector<PadHit>{{0, 0, 100}}));
    const std::vector<LeftOutNote> want = {
        {10, 37, true, 1}, {10, 49, true, 2}, {1, 36, false, 2}, {2, 40, false, 1}};
    EXPECT_EQ(import.leftOut, want);
    const std::vector<std::string> report = {
        "Left out, no pad plays it: note 37 (C#2), 1 time(s)",
        "Left out, no pad plays it: note 49 (C#3), 2 time(s)",
        "Left out, on channel 1: note 36 (C2), 2 time(s)",
        "Left out, on channel 2: note 40 (E2), 1 time(s)",
    };
    EXPECT_EQ(ImportReport(import), report);

    // Every channel: the bass's 36 lands on the kick's pad; its 40 has no pad.
    const MidiImport all = Import(image, std::nullopt);
    EXPECT_EQ(all.section.hits, (std::vector<PadHit>{{0, 0, 100}, {0, 192, 100}}));
    EXPECT_EQ(all.merged, 1);
    EXPECT_EQ(all.leftOut,
              (std::vector<LeftOutNote>{{2, 40, true, 1}, {10, 37, true, 1}, {10, 49, true, 2}}));
    EXPECT_EQ(ImportReport(all).back(), std::string(msg::kImportMerged) + "1");

    // Channel 1 only.
    const MidiImport one = Import(image, 1);
    EXPECT_EQ(one.section.hits, (std::vector<PadHit>{{0, 0, 100}, {0, 192, 100}}));
}

struct LengthCase {
    std::uint32_t lastNote;    // delta of the last note from the start
    std::uint32_t endOfTrack;  // after it
    int beats;
};

TEST(MidiImport, TheSectionIsAsLongAsTheFileInWholeBeatsAndHoldsEveryNote) {
    const LengthCase cases[] = {
        {0, 0, 1},             // a single note at the start: one beat
        {0, 384, 4},           // a bar of 4/4 at 96 per beat
        {0, 385, 5},           // a tick more: rounded up
        {380, 0, 4},           // the file ends in its fourth beat
        {384 * 3 - 1, 1, 12},  // three bars exactly
    };
    for (const auto& c : cases) {
        SmfTrack t;
        t.Note(c.lastNote, 10, 36, 100).End(c.endOfTrack);
        EXPECT_EQ(Import(Smf(0, 96, {t})).section.length, c.beats)
            << c.lastNote << " " << c.endOfTrack;
    }
}

TEST(MidiImport, ANoteThatRoundsOntoTheFilesEndStillFitsTheSection) {
    SmfTrack t;
    t.Note(479, 10, 36, 100).End(1);  // 480 per beat: tick 479 rounds to 192, one beat long file
    const MidiImport import = Import(Smf(0, 480, {t}));
    ASSERT_EQ(import.section.hits.size(), 1u);
    EXPECT_EQ(import.section.hits[0].tick, 192u);
    EXPECT_EQ(import.section.length, 2);
}

struct TempoCase {
    std::optional<std::uint32_t> usPerQuarter;
    int tempo;
};

TEST(MidiImport, ThePatternTakesTheFilesFirstTempoRoundedWithinTheModulesRange) {
    const TempoCase cases[] = {
        {std::nullopt, 120},
        {500000, 120},
        {461538, 130},
        {444445, 135},  // 134.99993
        {6000000, 20},  // 10 beats per minute
        {100000, 255},  // 600
        {1, 255},
    };
    for (const auto& c : cases) {
        SmfTrack t;
        if (c.usPerQuarter) t.Tempo(0, *c.usPerQuarter);
        t.Note(0, 10, 36, 100);
        if (c.usPerQuarter) t.Tempo(10, 300000);  // a later change does not count
        t.End(0);
        EXPECT_EQ(Import(Smf(0, 96, {t})).tempo, c.tempo) << c.usPerQuarter.value_or(0);
    }
}

TEST(MidiImport, ThePatternsRulesRefuseAnImportThatBreaksThem) {
    SmfTrack many;
    for (int i = 0; i < 301; ++i) many.Note(i == 0 ? 0 : 4, 10, 36, 100);  // 301 distinct ticks
    many.End(0);
    SmfTrack exactly;
    for (int i = 0; i < 300; ++i) exactly.Note(i == 0 ? 0 : 4, 10, 36, 100);
    exactly.End(0);
    SmfTrack longFile;
    longFile.Note(0, 10, 36, 100).End(96 * 128 + 1);  // 129 beats
    SmfTrack longest;
    longest.Note(0, 10, 36, 100).End(96 * 128);
    SmfTrack nothing;
    nothing.Note(0, 10, 49, 100).Note(0, 3, 36, 100).End(96);

    EXPECT_EQ(CheckMidiImport(Import(Smf(0, 96, {many})), kMainA, "a.mid").message(),
              "The total number of notes must be less than 300 - Main A");
    EXPECT_TRUE(CheckMidiImport(Import(Smf(0, 96, {exactly})), kMainA, "a.mid"));
    EXPECT_EQ(CheckMidiImport(Import(Smf(0, 96, {longFile})), kBFill, "a.mid").message(),
              "The pattern length must be [1,128] - B Fill ");
    EXPECT_TRUE(CheckMidiImport(Import(Smf(0, 96, {longest})), kBFill, "a.mid"));
    EXPECT_EQ(CheckMidiImport(Import(Smf(0, 96, {nothing})), kMainB, "a.mid").message(),
              std::string(msg::kImportNothing) + "a.mid");
}

TEST(MidiImport, AnImportReplacesOneSectionAndSetsItsPartnersLength) {
    CPattern pattern;
    PatternAttributes attributes;
    attributes.length = {2, 2, 3, 3};
    pattern.Section(kMainA).Add(4, 0, std::make_shared<CNote>(10, 50));
    pattern.Section(kMainA).Add(17, 0, std::make_shared<CNote>(11, 50));  // a track beyond the pads
    pattern.Section(kAFill).Add(1, 0, std::make_shared<CNote>(12, 50));
    pattern.Section(kMainB).Add(2, 0, std::make_shared<CNote>(13, 50));

    SectionNotes notes;
    notes.length = 5;
    notes.hits = {{0, 0, 100}, {3, 700, 90}};
    PutSectionNotes(kMainA, notes, pattern, attributes);
    EXPECT_EQ(attributes.length, (std::array<int, 4>{5, 5, 3, 3}));
    EXPECT_EQ(pattern.Section(kMainA).CountPadNotes(), 2);
    EXPECT_EQ(pattern.Section(kMainA).LastBeat(), 3);  // nothing left on track 17
    ASSERT_EQ(pattern.Section(kMainA).Track(3)->Count(), 1u);
    EXPECT_EQ(pattern.Section(kMainA).Track(3)->Notes().begin()->first, 3);  // filed under beat 3
    EXPECT_EQ(pattern.Section(kAFill).CountPadNotes(), 1);
    EXPECT_EQ(pattern.Section(kMainB).CountPadNotes(), 1);
}

}  // namespace
}  // namespace veldo
