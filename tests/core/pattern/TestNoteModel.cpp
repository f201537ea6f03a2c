/*
 * Exercises the note model. A note knows its time and so its beat; a track files shared note
 * pointers under a beat index; a section holds 22 tracks; and a pattern holds four sections.
 * Callers must file each note under the beat its time gives, because a track looks for a note only
 * under its current beat. Notes are shared pointers, so they outlive a track that drops them while
 * any other holder keeps them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pattern/CNote.h"
#include "pattern/CPattern.h"
#include "pattern/CPatternSection.h"
#include "pattern/CTrack.h"

namespace veldo {
namespace {

// Times are in ticks, 192 to a beat, and a new note starts at the default velocity.
NotePtr Note(std::uint32_t time) { return std::make_shared<CNote>(time); }

// Adds each note under its own beat index, the way every caller does.
void AddAll(CTrack& track, const std::vector<NotePtr>& notes) {
    for (const auto& n : notes) track.Add(n->BeatIndex(), n);
}

TEST(CNote, StartsAtVelocity100) {
    const CNote note(385);
    EXPECT_EQ(note.Velocity(), 100);
    EXPECT_EQ(note.Time(), 385u);
    // 385 ticks is beat 2 (2 × 192 = 384) with 1 tick left over.
    EXPECT_EQ(note.BeatIndex(), 2);
    EXPECT_EQ(note.TickInBeat(), 1u);
}

TEST(CTrack, KeepsInsertionOrderWithinABeat) {
    CTrack track;
    // Added out of time order inside beat 1, and beat 0 after beat 1.
    const std::vector<NotePtr> notes = {Note(300), Note(200), Note(250), Note(10)};
    AddAll(track, notes);
    std::vector<NotePtr> got;
    track.Collect(0, 5, got);
    // Beats come out in ascending order, and within beat 1 the notes keep the order they were
    // added, not their time order.
    EXPECT_EQ(got, (std::vector<NotePtr>{notes[3], notes[0], notes[1], notes[2]}));
}

TEST(CTrack, CollectBounds) {
    CTrack track;
    // One note in each of beats 0 to 5.
    std::vector<NotePtr> byBeat;
    for (std::uint32_t b = 0; b < 6; ++b) byBeat.push_back(Note(b * 192 + 7));
    AddAll(track, byBeat);
    const NotePtr sentinel = Note(9999);

    struct Case {
        std::int32_t from, to;
        std::vector<int> beats;  // expected beats; {-1} means "list left untouched"
    } cases[] = {
        {0, 5, {0, 1, 2, 3, 4, 5}},
        {2, 3, {2, 3}},
        {3, 2, {2, 3}},  // bounds swapped
        {4, 4, {4}},
        {5, 0, {0, 1, 2, 3, 4, 5}},
        {6, 9, {}},  // list emptied even when nothing matches
        {-1, 3, {-1}},
        {3, -1, {-1}},
        {-1, -1, {-1}},
    };
    // Each run starts from a list holding only the sentinel, so a cleared list can be told apart
    // from one left alone.
    for (const auto& c : cases) {
        std::vector<NotePtr> list = {sentinel};
        track.Collect(c.from, c.to, list);
        std::vector<NotePtr> want;
        if (c.beats == std::vector<int>{-1}) {
            want = {sentinel};
        } else {
            for (int b : c.beats) want.push_back(byBeat[static_cast<std::size_t>(b)]);
        }
        EXPECT_EQ(list, want) << "from " << c.from << " to " << c.to;
    }
}

TEST(CTrack, RemovesOnlyThatVeryObject) {
    CTrack track;
    const NotePtr a = Note(100);
    // Removal is by pointer identity: twin has the same time as a but must be removed on its own.
    const NotePtr twin = Note(100);  // equal fields, another object
    const NotePtr b = Note(150);
    AddAll(track, {a, twin, b});

    EXPECT_TRUE(track.Remove(twin));
    std::vector<NotePtr> left;
    // All three notes lie in beat 0, so Collect(0, 0) sees them all.
    track.Collect(0, 0, left);
    EXPECT_EQ(left, (std::vector<NotePtr>{a, b}));
    EXPECT_FALSE(track.Remove(twin));  // gone already
    EXPECT_FALSE(track.Remove(Note(100)));
    EXPECT_FALSE(track.Remove(nullptr));
    EXPECT_EQ(track.Count(), 2u);
}

TEST(CTrack, RemoveSearchesOnlyTheNotesOwnBeat) {
    CTrack track;
    const NotePtr note = Note(10);
    track.Add(0, note);
    // Moved into beat 3 without being filed again: it is no longer found.
    note->SetTime(3 * 192);
    EXPECT_FALSE(track.Remove(note));
    note->SetTime(20);
    EXPECT_TRUE(track.Remove(note));
    EXPECT_EQ(track.Count(), 0u);
}

TEST(CTrack, SameNoteAddedTwiceIsRemovedOnceAtATime) {
    CTrack track;
    const NotePtr note = Note(5);
    // The same pointer filed twice takes two entries, and each Remove takes away one of them.
    AddAll(track, {note, note});
    EXPECT_TRUE(track.Remove(note));
    EXPECT_EQ(track.Count(), 1u);
    EXPECT_TRUE(track.Remove(note));
    EXPECT_EQ(track.Count(), 0u);
}

TEST(CTrack, LastBeatAndClear) {
    CTrack track;
    // -1 stands for an empty track.
    EXPECT_EQ(track.LastBeat(), -1);
    AddAll(track, {Note(192 * 7), Note(3)});
    EXPECT_EQ(track.LastBeat(), 7);
    track.Clear();
    EXPECT_EQ(track.LastBeat(), -1);
    EXPECT_EQ(track.Count(), 0u);
}

TEST(CTrack, NotesLiveWhileAnyHolderKeepsThem) {
    std::weak_ptr<CNote> watch;
    std::vector<NotePtr> collected;
    {
        CTrack track;
        const NotePtr note = Note(1);
        watch = note;
        track.Add(0, note);
        track.Collect(0, 0, collected);
        track.Clear();
    }
    // The vector filled by Collect still holds a reference after the track is gone.
    EXPECT_FALSE(watch.expired());
    collected.clear();
    EXPECT_TRUE(watch.expired());
}

TEST(CPatternSection, IgnoresTrackIndexesOutsideTheRange) {
    CPatternSection section;
    // -1 and 22 are the first indexes past each end of the 22 tracks.
    for (int track : {-1, 22, 1000}) {
        const NotePtr note = Note(192);
        section.Add(track, 1, note);
        EXPECT_FALSE(section.Remove(track, note)) << track;
        EXPECT_EQ(section.LastBeat(track), -1) << track;
        EXPECT_EQ(section.Track(track), nullptr) << track;
        std::vector<NotePtr> list = {note};
        section.Collect(track, 0, 5, list);
        EXPECT_EQ(list.size(), 1u) << track;
        section.ClearTrack(track);
    }
    EXPECT_EQ(section.LastBeat(), -1);
    EXPECT_EQ(section.CountPadNotes(), 0);
}

TEST(CPatternSection, LastBeatCoversAll22TracksButCountsOnlyPads) {
    CPatternSection section;
    section.Add(0, 2, Note(2 * 192));
    section.Add(14, 0, Note(0));
    section.Add(14, 0, Note(1));
    EXPECT_EQ(section.LastBeat(), 2);
    // Two notes on pad track 14 and one on track 0 make 3.
    EXPECT_EQ(section.CountPadNotes(), 3);
    // A track beyond the pads (only a file can fill one) extends the last beat, not the count.
    section.Add(21, 9, Note(9 * 192));
    // Tracks 15 and 21 count only for LastBeat, so the pad tracks end at 14.
    section.Add(15, 4, Note(4 * 192));
    EXPECT_EQ(section.LastBeat(), 9);
    EXPECT_EQ(section.LastBeat(21), 9);
    EXPECT_EQ(section.CountPadNotes(), 3);
    section.ClearTrack(21);
    // With track 21 cleared, the last beat falls back to track 15's beat 4.
    EXPECT_EQ(section.LastBeat(), 4);
    section.Clear();
    EXPECT_EQ(section.LastBeat(), -1);
}

TEST(CPattern, ClearEmptiesAllFourSections) {
    CPattern pattern;
    // Section s gets a note on track s, so each section has something to clear.
    for (int s = 0; s < CPattern::kSectionCount; ++s) pattern.Section(s).Add(s, 0, Note(0));
    EXPECT_EQ(pattern.Section(kBFill).LastBeat(3), 0);
    pattern.Clear();
    for (int s = 0; s < CPattern::kSectionCount; ++s) EXPECT_EQ(pattern.Section(s).LastBeat(), -1);
}

}  // namespace
}  // namespace veldo
