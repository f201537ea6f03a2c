// The pattern player's schedule: which note goes out in which millisecond, how long a pass
// lasts, where playing starts, and what a tempo change leaves of a pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "PlayerFixtures.h"
#include "player/PatternSchedule.h"
#include "player/RunTimeline.h"

namespace veldo {
namespace {

using test::MakeSection;
using test::MakeSettings;
using test::NoteOn10;

TEST(PlayerTiming, MsPerTickAndNoteOffPeriod) {
    // 60000 ms per minute over 100 beats of 192 ticks each gives 3.125 ms per tick.
    EXPECT_EQ(MsPerTick(100), 3.125);
    struct Case {
        int tempo;
        int period;
    };
    // The note-off period is 24 ticks cut to whole milliseconds: 24 × 3.125 = 75 at 100, 62.5
    // gives 62 at 120, and 29.41 gives 29 at 255. Tempo 19 gives the period of 20 and tempo 300
    // gives that of 255, so the tempo is held within 20 to 255.
    for (const Case c : {Case{100, 75}, Case{255, 29}, Case{20, 375}, Case{120, 62}, Case{19, 375},
                         Case{300, 29}}) {
        EXPECT_EQ(NoteOffPeriodMs(c.tempo), c.period) << c.tempo;
    }
}

TEST(PatternPass, NoteMillisecondIsItsOnsetCutTowardZero) {
    struct Case {
        int tempo;
        std::uint32_t tick;
        std::int64_t ms;
    };
    // A note's millisecond is tick × ms per tick cut toward zero. For example, 191 × 3.125 =
    // 596.875 gives 596, tick 100 at 255 BPM is 122.55 and gives 122, and tick 192 at 110 BPM is
    // 545.45 and gives 545.
    for (const Case c :
         {Case{100, 0, 0}, Case{100, 1, 3}, Case{100, 7, 21}, Case{100, 191, 596}, Case{255, 1, 1},
          Case{255, 100, 122}, Case{20, 1, 15}, Case{110, 192, 545}}) {
        const auto pass = BuildPatternPass(MakeSection({{0, c.tick}}), MakeSettings(c.tempo), 0);
        ASSERT_TRUE(pass);
        ASSERT_EQ(pass->notes.size(), 1u);
        EXPECT_EQ(pass->notes[0].ms, c.ms) << c.tempo << " " << c.tick;
    }
}

TEST(PatternPass, LastsToTheEndOfTheLastBeatHoldingANote) {
    struct Case {
        int tempo;
        std::vector<test::PadNote> notes;
        std::int64_t lastMs;
    };
    // lastMs covers the whole beats up to and including the highest beat holding a note, in
    // milliseconds cut toward zero. Tick 300 lies in beat 1, so two beats make 1200 ms, and one
    // beat at 110 BPM is 545.45 ms, so 545.
    const Case cases[] = {
        // One note on beat 0 loops every beat (601 ms at 100: the pass ends once elapsed
        // exceeds 600).
        {100, {{0, 0}}, 600},
        {100, {{0, 0}, {0, 300}}, 1200},
        {100, {{3, 383}}, 1200},
        {100, {{14, 191}}, 600},
        {255, {{0, 0}}, 235},
        {20, {{0, 0}}, 3000},
        {110, {{0, 0}}, 545},
        // The last note of each pad's track counts, the highest beat of every pad.
        {100, {{0, 700}, {5, 10}}, 2400},
    };
    // In the last case tick 700 lies in beat 3 (576 to 767), so four beats of 600 ms give 2400,
    // even though pad 5 holds a later pad number.
    for (const Case& c : cases) {
        const auto pass = BuildPatternPass(MakeSection(c.notes), MakeSettings(c.tempo), 0);
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->firstMs, 0);
        EXPECT_EQ(pass->lastMs, c.lastMs) << c.tempo;
    }
}

TEST(PatternPass, NotesOfOneMillisecondGoPadByPadAndInTrackOrder) {
    // Each note is pad, tick and velocity, and the velocity serves as a tag that tells the notes
    // apart in the result.
    const auto pass = BuildPatternPass(
        MakeSection({{14, 0, 1}, {2, 0, 2}, {0, 0, 3}, {0, 0, 4}, {2, 3, 5}, {0, 2, 6}}),
        MakeSettings(100), 0);
    ASSERT_TRUE(pass);
    // Within one millisecond pads go in number order, and each pad keeps its track order. Pad 0's
    // velocities 3 and 4 keep the order they were added in, and pad 14 comes last although it was
    // added first.
    std::vector<std::uint32_t> sent;
    for (const PassNote& n : pass->notes) sent.push_back(n.message);
    // Ticks 0 to 3 all fall in milliseconds 0 to 9: ticks 2 and 3 are ms 6 and 9.
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{NoteOn10(0, 3), NoteOn10(0, 4), NoteOn10(2, 2),
                                                NoteOn10(14, 1), NoteOn10(0, 6), NoteOn10(2, 5)}));
}

TEST(PatternPass, StartsAtTheCursor) {
    struct Case {
        std::uint32_t cursor;
        std::int64_t firstMs;
        std::int64_t lastMs;
        std::vector<std::uint32_t> ticks;
    };
    // All four notes lie in beat 0, so lastMs stays 600 for every cursor inside that beat.
    const PlaySection section = MakeSection({{0, 0}, {1, 9}, {1, 10}, {2, 190}});
    // firstMs is the cursor tick in milliseconds cut toward zero, so 10 gives 31.25 → 31 and 11
    // gives 34. Only notes at or after the cursor tick are kept. Past the last beat, firstMs =
    // lastMs, for example 400 × 3.125 = 1250.
    for (const Case& c :
         {Case{0, 0, 600, {0, 9, 10, 190}}, Case{10, 31, 600, {10, 190}}, Case{11, 34, 600, {190}},
          // Past the last beat: the pass is its first millisecond only.
          Case{192, 600, 600, {}}, Case{400, 1250, 1250, {}}}) {
        const auto pass = BuildPatternPass(section, MakeSettings(100), c.cursor);
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->firstMs, c.firstMs) << c.cursor;
        EXPECT_EQ(pass->lastMs, c.lastMs) << c.cursor;
        EXPECT_EQ(pass->firstTick, c.cursor);
        std::vector<std::uint32_t> ticks;
        for (const PassNote& n : pass->notes) ticks.push_back(n.tick);
        EXPECT_EQ(ticks, c.ticks) << c.cursor;
    }
}

TEST(PatternPass, NothingToPlayWithoutPadNotes) {
    // An empty section yields no pass at all rather than a pass without notes.
    EXPECT_FALSE(BuildPatternPass(PlaySection{}, MakeSettings(100), 0));
    // A note on track 15 (only a file reaches it) lengthens the section but never sounds.
    CPatternSection section;
    section.Add(15, 0, std::make_shared<CNote>(10));
    const PlaySection copy = SnapshotSection(section);
    // Beat 0 on any track makes the length 192 ticks. Track 15 holds no pad, so HasPadNotes is
    // false, BuildPatternPass refuses the section and PatternRunPlan makes no passes.
    EXPECT_EQ(PlayLengthTicks(copy), 192u);
    EXPECT_FALSE(HasPadNotes(copy));
    EXPECT_FALSE(BuildPatternPass(copy, MakeSettings(100), 0));
    EXPECT_TRUE(PatternRunPlan(copy, MakeSettings(100), 0, 3).passes.empty());
}

TEST(PatternPass, DataBytesHoldSevenBits) {
    PlaySettings settings = MakeSettings(100);
    settings.channel = 1;
    // Table value 200 and velocity 200 both come out as 127, which is a clamp, not a mask (200 &
    // 0x7F would be 72). Channel 1 gives status 0x90, and velocity 0 passes through unchanged.
    settings.table[3] = 200;
    const auto pass =
        BuildPatternPass(MakeSection({{0, 0, 200}, {3, 0, 127}, {4, 0, 0}}), settings, 0);
    ASSERT_TRUE(pass);
    ASSERT_EQ(pass->notes.size(), 3u);
    EXPECT_EQ(pass->notes[0].message, ShortMessage(0x90, 36, 127));
    EXPECT_EQ(pass->notes[1].message, ShortMessage(0x90, 127, 127));
    EXPECT_EQ(pass->notes[2].message, ShortMessage(0x90, 40, 0));
}

TEST(PatternMessages, OpenAndClose) {
    struct Case {
        int volume, channel, kit;
        std::vector<std::uint32_t> open;
    };
    // The status sits in the low byte, followed by the data bytes. So 0x7F0BB9 is controller 11 at
    // 127 on nibble 9, and 0x0000C9 is program 0. The program is the kit minus one: kit 100 gives
    // 0x63, kit 42 gives 0x29, and channel 16 is nibble F.
    for (const Case& c :
         {Case{127, 10, 1, {0x7F0BB9, 0x0000C9}}, Case{0, 1, 100, {0x000BB9, 0x63C0}},
          Case{64, 16, 42, {0x400BB9, 0x29CF}}}) {
        PlaySettings settings;
        settings.volume = c.volume;
        settings.channel = c.channel;
        settings.kit = c.kit;
        EXPECT_EQ(PatternOpenMessages(settings), c.open);
    }
    // The close messages take no settings: controller 123 (all notes off), controller 121 (reset
    // all controllers) and program 0, all with nibble 9.
    EXPECT_EQ(PatternCloseMessages(), (std::vector<std::uint32_t>{0x7BB9, 0x79B9, 0xC9}));
    EXPECT_EQ(VolumeMessage(50), 0x320BB9u);
}

// Each case plays a section from cursor for a number of passes. The expected messages are given as
// ms, tick and message, together with the run's end in milliseconds and ticks.
struct RunCase {
    const char* name;
    std::vector<test::PadNote> notes;
    int tempo;
    std::uint32_t cursor;
    int passes;
    std::vector<ScheduledMessage> messages;
    std::int64_t endMs;
    std::int64_t endTick;
};

TEST(PatternRun, MessagesTicksAndEnd) {
    // a and p open a run, and x, r and z close it. 0x2499 is the release of note 0x24 on 0x99,
    // with velocity 0.
    const std::uint32_t a = test::kVolume127, p = test::kProgram0Ch10;
    const std::uint32_t x = test::kAllNotesOff, r = test::kResetControllers, z = test::kProgram0;
    // In every case with notes, the close goes out at the last pass's end and endMs is one
    // millisecond later. Notes still sounding then are released in the close's millisecond. At 255
    // BPM, for example, tick 191 sounds at 234, and the next grid step at 261 would be past 235.
    const RunCase cases[] = {
        {"one note, two passes: the next pass starts at tick 0, 601 ms later",
         {{0, 0}},
         100,
         0,
         2,
         {{0, 0, a},
          {0, 0, p},
          {0, 0, NoteOn10(0, 100)},
          {75, 24, 0x2499},
          {601, 192, NoteOn10(0, 100)},
          {675, 216, 0x2499},
          {1201, 384, x},
          {1201, 384, r},
          {1201, 384, z}},
         1202,
         385},
        {"cursor past the only beat: a silent millisecond, then the loop from tick 0",
         {{0, 0}},
         100,
         192,
         2,
         {{0, 0, a},
          {0, 0, p},
          {1, 0, NoteOn10(0, 100)},
          {75, 24, 0x2499},
          {601, 192, x},
          {601, 192, r},
          {601, 192, z}},
         602,
         193},
        {"a note on the note-off grid is released in its own millisecond",
         {{0, 24}},
         100,
         0,
         1,
         {{0, 0, a},
          {0, 0, p},
          {75, 24, NoteOn10(0, 100)},
          {75, 24, 0x2499},
          {600, 192, x},
          {600, 192, r},
          {600, 192, z}},
         601,
         192},
        {"255 BPM: grid of 29 ms; a note still sounding at the end is released before the close",
         {{0, 0, 90}, {2, 0, 80}, {2, 191, 70}},
         255,
         0,
         1,
         {{0, 0, a},
          {0, 0, p},
          {0, 0, NoteOn10(0, 90)},
          {0, 0, NoteOn10(2, 80)},
          {29, 24, 0x2499},
          {29, 24, 0x2699},
          {234, 191, NoteOn10(2, 70)},
          {235, 192, 0x2699},
          {235, 192, x},
          {235, 192, r},
          {235, 192, z}},
         236,
         193},
        {"20 BPM: grid of 375 ms",
         {{0, 0, 100}, {0, 300, 110}},
         20,
         0,
         1,
         {{0, 0, a},
          {0, 0, p},
          {0, 0, NoteOn10(0, 100)},
          {375, 24, 0x2499},
          {4687, 300, NoteOn10(0, 110)},
          {4875, 312, 0x2499},
          {6000, 384, x},
          {6000, 384, r},
          {6000, 384, z}},
         6001,
         384},
        {"nothing to play: open and close at once",
         {},
         100,
         0,
         1,
         {{0, 0, a}, {0, 0, p}, {0, 0, x}, {0, 0, r}, {0, 0, z}},
         0,
         0},
    };
    // Run ticks are run milliseconds rounded to the nearest tick. 601 ms is 192.32 ticks and gives
    // 192, and endMs 1202 is 384.64 and gives 385. At 20 BPM, 4687 ms is 299.97 and gives 300, and
    // 6001 is 384.06 and gives 384.
    for (const RunCase& c : cases) {
        const RunSchedule run = ScheduleRun(
            PatternRunPlan(MakeSection(c.notes), MakeSettings(c.tempo), c.cursor, c.passes));
        EXPECT_EQ(run.messages, c.messages) << c.name;
        EXPECT_EQ(run.endMs, c.endMs) << c.name;
        EXPECT_EQ(run.endTick, c.endTick) << c.name;
        EXPECT_EQ(run.close, PatternCloseMessages());
    }
}

TEST(PatternRun, NoteOffGridRunsOnAcrossPasses) {
    // Passes made by hand, as a song's steps are: the second starts one millisecond after the
    // first's last elapsed count, and the grid counts from the start of the run.
    Pass first;
    // Each PassNote is ms within its pass, tick, order and message. The second pass's 0 and 50
    // come out at run milliseconds 101 and 151.
    first.index = 0;
    first.lastMs = 100;
    first.notes = {{70, 22, 0, NoteOn10(0, 1)}};
    Pass second;
    second.index = 1;
    second.lastMs = 50;
    second.notes = {{0, 0, 0, NoteOn10(1, 2)}, {50, 16, 0, NoteOn10(2, 3)}};
    RunPlan plan;
    // Only the period is set, so the grid steps at 75, 150 and so on count in run time and release
    // whatever is sounding then.
    plan.noteOffPeriodMs = 75;
    plan.passes = {first, second};
    const RunSchedule run = ScheduleRun(plan);
    // The note of 101 is released at grid step 150. The note of 151 comes after the last grid step
    // and is released in its own millisecond as the run ends. The run ticks 32 and 48 follow from
    // the run milliseconds, not from the notes' own ticks 0 and 16.
    EXPECT_EQ(run.messages, (std::vector<ScheduledMessage>{{70, 22, NoteOn10(0, 1)},
                                                           {75, 24, ReleaseOf(NoteOn10(0, 1))},
                                                           {101, 32, NoteOn10(1, 2)},
                                                           {150, 48, ReleaseOf(NoteOn10(1, 2))},
                                                           {151, 48, NoteOn10(2, 3)},
                                                           {151, 48, ReleaseOf(NoteOn10(2, 3))}}));
    EXPECT_EQ(run.endMs, 152);
}

TEST(RunTimeline, LateNoteOnsAreDroppedAndCountedWhileNoteOffsGoOut) {
    // The player's clock stands at `now` each time the timeline is advanced: a held-up thread
    // reaches the note-ons of 0 and 10 ms at 20 (on time enough) and those of 40 and 45 ms at
    // 80 (more than 30 ms late); the one of 90 ms comes on time again.
    Pass pass;
    pass.lastMs = 200;
    pass.notes = {{0, 0, 0, NoteOn10(0, 1)},
                  {10, 0, 1, NoteOn10(1, 2)},
                  {40, 0, 2, NoteOn10(2, 3)},
                  {45, 0, 3, NoteOn10(3, 4)},
                  {90, 0, 4, NoteOn10(4, 5)}};
    RunTimeline timeline(75);
    timeline.BeginPass(pass, 0);
    std::vector<ScheduledMessage> out;
    // One Advance handles only the earliest due millisecond, which is why the edge case below
    // sends just the 0 ms note. So the loop repeats until the next due millisecond lies past now,
    // and note-ons before now - kLateNoteOnMs are dropped.
    const auto advanceAt = [&](std::int64_t now) {
        while (const auto due = timeline.NextDueMs()) {
            if (*due > now) return;
            timeline.Advance(out, now - kLateNoteOnMs);
        }
    };
    advanceAt(20);
    // At 80 the limit is 50: the note-ons of 40 and 45 fall below it and are dropped, and the
    // releases of the 75 ms grid step go out late. At 95 the limit is 65, so the 90 ms note-on
    // passes.
    advanceAt(80);
    advanceAt(95);
    EXPECT_EQ(timeline.DroppedNoteOns(), 2u);
    // The note-offs of the notes that sounded go out on the grid (at 75, late themselves);
    // the dropped notes have nothing to release.
    EXPECT_EQ(test::MessagesOf(out),
              (std::vector<std::uint32_t>{NoteOn10(0, 1), NoteOn10(1, 2), ReleaseOf(NoteOn10(0, 1)),
                                          ReleaseOf(NoteOn10(1, 2)), NoteOn10(4, 5)}));
    // Exactly 30 ms late is not late enough to drop.
    RunTimeline edge(75);
    edge.BeginPass(pass, 0);
    out.clear();
    const std::int64_t now = 30;
    // With a limit of 0, the note-on of 0 ms is not below the limit. A note-on is dropped only
    // when it is strictly earlier.
    edge.Advance(out, now - kLateNoteOnMs);
    EXPECT_EQ(edge.DroppedNoteOns(), 0u);
    EXPECT_EQ(test::MessagesOf(out), (std::vector<std::uint32_t>{NoteOn10(0, 1)}));
}

TEST(PatternRetime, KeepsTheTickAndMovesTheRestToTheNewTempo) {
    const PlaySection section = MakeSection({{0, 0}, {1, 96}, {2, 192}});
    const auto pass = BuildPatternPass(section, MakeSettings(100), 0);
    ASSERT_TRUE(pass);
    // Elapsed 300 is tick 96: the note there has not gone out yet.
    const auto retimed = RetimePatternPass(section, *pass, 300, MakeSettings(200));
    ASSERT_TRUE(retimed);
    EXPECT_EQ(retimed->firstTick, 96u);
    EXPECT_EQ(retimed->firstMs, 150);
    EXPECT_EQ(retimed->lastMs, 600);
    ASSERT_EQ(retimed->notes.size(), 2u);
    EXPECT_EQ(retimed->notes[0].ms, 150);
    EXPECT_EQ(retimed->notes[0].message, NoteOn10(1, 100));
    EXPECT_EQ(retimed->notes[1].ms, 300);
    EXPECT_EQ(retimed->notes[1].message, NoteOn10(2, 100));
    // 150 / 1.5625 = 96, so the new firstMs maps back to the kept tick.
    EXPECT_EQ(CursorAtElapsed(retimed->firstMs, retimed->msPerTick), 96u);
}

TEST(PatternRetime, EveryNoteOfThePassGoesOutExactlyOnce) {
    const PlaySection section =
        MakeSection({{0, 0}, {3, 1}, {1, 2}, {0, 97}, {2, 191}, {1, 200}, {4, 383}, {4, 383}});
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{100, 255}, Case{255, 20}, Case{20, 110}, Case{110, 100}}) {
        const auto pass = BuildPatternPass(section, MakeSettings(c.from), 0);
        ASSERT_TRUE(pass);
        // For each elapsed count up to one past lastMs, the notes sent before e plus the retimed
        // ones must cover every order of the pass exactly once.
        for (std::int64_t e = pass->firstMs; e <= pass->lastMs + 1; ++e) {
            PlaySettings settings = MakeSettings(c.to);
            settings.channel = 3;
            const auto retimed = RetimePatternPass(section, *pass, e, settings);
            ASSERT_TRUE(retimed);
            std::vector<std::uint32_t> orders;
            for (const PassNote& n : pass->notes)
                if (n.ms < e) orders.push_back(n.order);
            for (const PassNote& n : retimed->notes) {
                EXPECT_GE(n.ms, retimed->firstMs);
                EXPECT_LE(n.ms, retimed->lastMs);
                // Channel 3 gives status 0x92, so the retimed notes take the new settings'
                // channel.
                EXPECT_EQ(n.message & 0xFF, 0x92u);
                orders.push_back(n.order);
            }
            std::sort(orders.begin(), orders.end());
            std::vector<std::uint32_t> all;
            for (const PassNote& n : pass->notes) all.push_back(n.order);
            std::sort(all.begin(), all.end());
            EXPECT_EQ(orders, all) << c.from << "->" << c.to << " at " << e;
            // Retimed notes are sorted by millisecond and then by their order in the pass.
            EXPECT_TRUE(std::is_sorted(retimed->notes.begin(), retimed->notes.end(),
                                       [](const PassNote& x, const PassNote& y) {
                                           return x.ms != y.ms ? x.ms < y.ms : x.order < y.order;
                                       }));
        }
    }
}

TEST(PatternRetime, SameTempoGoesOnFromTheSameMillisecond) {
    const PlaySection section = MakeSection({{0, 0}, {1, 100}});
    const auto pass = BuildPatternPass(section, MakeSettings(110), 0);
    ASSERT_TRUE(pass);
    const auto retimed = RetimePatternPass(section, *pass, 77, MakeSettings(110));
    ASSERT_TRUE(retimed);
    // At an unchanged tempo, retiming equals trimming the pass at the same elapsed count.
    EXPECT_EQ(*retimed, TrimPass(*pass, 77));
}

TEST(PatternPause, ResumeStartsAtTheCursorOfThePause) {
    // Paused with elapsed at 32 (tick 10.24 at 100 BPM): the cursor holds tick 10, and
    // resuming starts at its millisecond, 31, where the note of tick 10 sounds again.
    const std::uint32_t cursor = CursorAtElapsed(32, MsPerTick(100));
    EXPECT_EQ(cursor, 10u);
    const auto pass =
        BuildPatternPass(MakeSection({{0, 9}, {0, 10}, {0, 11}}), MakeSettings(100), cursor);
    ASSERT_TRUE(pass);
    // 10 × 3.125 = 31.25 is cut to 31, and the note of tick 9, before the cursor, is left out.
    EXPECT_EQ(pass->firstMs, 31);
    ASSERT_EQ(pass->notes.size(), 2u);
    EXPECT_EQ(pass->notes[0].tick, 10u);
}

TEST(PlaySection, SnapshotKeepsTrackOrderAndTheLastBeatOfAllTracks) {
    CPatternSection section;
    section.Add(4, 1, std::make_shared<CNote>(200, 7));
    section.Add(4, 0, std::make_shared<CNote>(5, 8));
    section.Add(4, 1, std::make_shared<CNote>(192, 9));
    section.Add(20, 3, std::make_shared<CNote>(600));
    const PlaySection copy = SnapshotSection(section);
    // Notes come out by beat and, within a beat, in the order they were added, so {200, 7} stays
    // ahead of {192, 9}.
    EXPECT_EQ(copy.pads[4], (std::vector<PlayNote>{{5, 8}, {200, 7}, {192, 9}}));
    EXPECT_EQ(copy.lastBeat, 3);
    // Track 20 is no pad, yet its beat 3 sets lastBeat, so the length is 4 × 192 = 768.
    EXPECT_EQ(PlayLengthTicks(copy), 768u);
    // An empty section has length 0, not one beat.
    EXPECT_EQ(PlayLengthTicks(PlaySection{}), 0u);
}

TEST(PlayPass, TrimKeepsTheNotesNotSentYet) {
    const auto pass =
        BuildPatternPass(MakeSection({{0, 0}, {1, 10}, {2, 20}}), MakeSettings(100), 0);
    ASSERT_TRUE(pass);
    // Trimming at 31 drops notes whose ms is below 31. Tick 0 goes, while tick 10 at 31.25 → 31
    // stays. firstMs becomes 31 and lastMs is kept.
    const Pass rest = TrimPass(*pass, 31);
    EXPECT_EQ(rest.firstMs, 31);
    EXPECT_EQ(rest.lastMs, pass->lastMs);
    ASSERT_EQ(rest.notes.size(), 2u);
    EXPECT_EQ(rest.notes[0].tick, 10u);
}

}  // namespace
}  // namespace veldo
