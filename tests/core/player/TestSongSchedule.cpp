// The song player's schedule: which notes each kind of step plays and when, how long a step
// lasts, the pattern channel, and the refusals before a start. Pattern files are written by the
// pattern writer; times at 100 beats per minute, where a tick is 3.125 ms.
#include <gtest/gtest.h>

#include "PlayerFixtures.h"
#include "SongFixtures.h"
#include "TempDir.h"
#include "common/FileIo.h"
#include "common/Messages.h"
#include "pattern/CPtnFile.h"
#include "player/PatternSchedule.h"
#include "player/PlanPassSource.h"
#include "player/RunTimeline.h"
#include "player/SongSchedule.h"

namespace veldo {
namespace {

using K = StepKind;
using test::MakeSettings;
using test::NoteOn10;
using test::PadNote;
using test::PatternContent;

const std::string kMissing =
    "Some ptn files not found in current setting folder\nPlease reset the ptn folder for playing "
    "songs";

// One pattern with something to tell apart in every section: Main A on pad 0, A Fill on pad 1,
// Main B on pad 2, B Fill on pad 3, each note with a velocity of its own.
PatternContent EverySection() {
    PatternContent content;
    content.lengths = {4, 4, 2, 1};
    content.notes[0] = {{0, 0, 10}, {0, 192, 11}, {0, 576, 12}};
    content.notes[1] = {{1, 0, 20}, {1, 96, 21}, {1, 192, 24}, {1, 384, 22}, {1, 600, 23}};
    content.notes[2] = {{2, 0, 30}, {2, 200, 31}};
    content.notes[3] = {{3, 0, 40}, {3, 100, 41}};
    return content;
}

struct Sent {
    std::int64_t ms;
    std::uint32_t tick;
    std::uint32_t message;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> SentOf(const Pass& pass) {
    std::vector<Sent> out;
    for (const PassNote& n : pass.notes) out.push_back({n.ms, n.tick, n.message});
    return out;
}

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << "{" << s.ms << " ms, tick " << s.tick << ", " << std::hex << s.message << std::dec
              << "}";
}

class SongScheduleTest : public ::testing::Test {
protected:
    CPtnFile Parsed(int number) {
        CPtnFile file;
        file.SetTable(settings.table);
        EXPECT_TRUE(file.Parse(dir.file(PatternFileName(number))).ok());
        return file;
    }
    Status Build(const std::vector<SongStep>& steps, RunPlan& plan) {
        Song song;
        for (const SongStep& s : steps) song.append(s);
        return BuildSongRunPlan(song, dir.path(), settings, plan);
    }

    test::TempDir dir;
    PlaySettings settings = MakeSettings(100);
};

TEST_F(SongScheduleTest, EachKindPlaysItsSectionsForTheLengthOfTheOneItTakesItsLengthFrom) {
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, EverySection()));
    const CPtnFile file = Parsed(1);
    struct Case {
        const char* what;
        SongStep step;
        std::int64_t lastMs;
        std::vector<Sent> sent;
    };
    const std::vector<Case> cases = {
        {"Main A",
         MakeStep(1, K::kMainA),
         2400,
         {{0, 0, NoteOn10(0, 10)}, {600, 192, NoteOn10(0, 11)}, {1800, 576, NoteOn10(0, 12)}}},
        // The fill's tick-0 notes sound again at the end of the step.
        {"A Fill",
         MakeStep(1, K::kAFill),
         2400,
         {{0, 0, NoteOn10(1, 20)},
          {300, 96, NoteOn10(1, 21)},
          {600, 192, NoteOn10(1, 24)},
          {1200, 384, NoteOn10(1, 22)},
          {1875, 600, NoteOn10(1, 23)},
          {2400, 768, NoteOn10(1, 20)}}},
        // 002:000: Main A's first beat, the fill from beat 2 on, the fill's downbeat at the end.
        {"A / Fill 002:000",
         MakeStep(1, K::kAInsertFill, 192),
         2400,
         {{0, 0, NoteOn10(0, 10)},
          {600, 192, NoteOn10(1, 24)},
          {1200, 384, NoteOn10(1, 22)},
          {1875, 600, NoteOn10(1, 23)},
          {2400, 768, NoteOn10(1, 20)}}},
        // A fill time at the very end leaves only the fill's downbeat.
        {"A / Fill 005:000",
         MakeStep(1, K::kAInsertFill, 768),
         2400,
         {{0, 0, NoteOn10(0, 10)},
          {600, 192, NoteOn10(0, 11)},
          {1800, 576, NoteOn10(0, 12)},
          {2400, 768, NoteOn10(1, 20)}}},
        // Beyond the step: Main A alone.
        {"A / Fill 005:001",
         MakeStep(1, K::kAInsertFill, 769),
         2400,
         {{0, 0, NoteOn10(0, 10)}, {600, 192, NoteOn10(0, 11)}, {1800, 576, NoteOn10(0, 12)}}},
        {"Main B",
         MakeStep(1, K::kMainB),
         1200,
         {{0, 0, NoteOn10(2, 30)}, {625, 200, NoteOn10(2, 31)}}},
        {"B Fill",
         MakeStep(1, K::kBFill),
         600,
         {{0, 0, NoteOn10(3, 40)}, {313, 100, NoteOn10(3, 41)}, {600, 192, NoteOn10(3, 40)}}},
        // The step lasts the one beat of B Fill, though Main B is two beats long.
        {"B / Fill 001:096",
         MakeStep(1, K::kBInsertFill, 96),
         600,
         {{0, 0, NoteOn10(2, 30)}, {313, 100, NoteOn10(3, 41)}, {600, 192, NoteOn10(3, 40)}}},
        // Main B's note at tick 200 lies beyond the step's end and never sounds.
        {"B / Fill 002:108", MakeStep(1, K::kBInsertFill, 300), 600, {{0, 0, NoteOn10(2, 30)}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const Pass pass = BuildSongStepPass(file, c.step, static_cast<int>(i), settings);
        EXPECT_EQ(pass.index, static_cast<int>(i));
        EXPECT_EQ(pass.firstMs, 0);
        EXPECT_EQ(pass.lastMs, c.lastMs);
        EXPECT_EQ(SentOf(pass), c.sent);
    }
}

TEST_F(SongScheduleTest, TwoStepsOfTwoAndOneBeatsLastThreeBeats) {
    PatternContent two;
    two.lengths = {2, 1, 1, 1};
    two.notes[0] = {{0, 0}, {0, 383}};
    PatternContent one;
    one.notes[0] = {{1, 0}};
    ASSERT_TRUE(test::WritePattern(dir.path(), 2, two));
    ASSERT_TRUE(test::WritePattern(dir.path(), 3, one));
    RunPlan plan;
    ASSERT_TRUE(Build({MakeStep(2, K::kMainA), MakeStep(3, K::kMainA)}, plan));
    ASSERT_EQ(plan.passes.size(), 2u);
    EXPECT_EQ(plan.passes[0].lastMs, 1200);
    EXPECT_EQ(plan.passes[1].lastMs, 600);

    // Three beats of 600 ms, and one millisecond per step for the count that ends it.
    const RunSchedule run = ScheduleRun(plan);
    EXPECT_EQ(run.endMs, 1802);
    std::vector<std::pair<std::int64_t, std::int64_t>> onsets;  // ms, tick
    for (const ScheduledMessage& m : run.messages)
        if (IsSoundingNoteOn(m.message)) onsets.push_back({m.ms, m.tick});
    EXPECT_EQ(onsets, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                          {0, 0}, {1197, 383}, {1201, 384}}));
}

TEST_F(SongScheduleTest, TimesRoundToTheNearestMillisecondOfTheSongsOwnTickLength) {
    struct Case {
        int tempo;
        std::uint32_t tick;
        std::int64_t ms;
    };
    // 62.5 ms at 35 beats per minute goes up: 60000 / (35 x 192) x 7 is exactly 62.5.
    const Case cases[] = {{100, 1, 3}, {100, 2, 6},     {100, 4, 13},
                          {35, 7, 63}, {255, 191, 234}, {20, 192, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tempo << " bpm, tick " << c.tick);
        EXPECT_EQ(SongTickMs(c.tick, SongMsPerTick(c.tempo)), c.ms);
    }
}

TEST_F(SongScheduleTest, NotesGoOutOnThePatternChannelWhateverTheFileCarries) {
    PatternContent content;
    content.notes[0] = {{4, 0, 90}, {5, 96, 80}};
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, content));
    // The first event of Main A (offset 32 + 24) said to be on MIDI channel 5 (bits 7-10: 4).
    Bytes image = *ReadWholeFile(dir.file("Ptn001.ptn"));
    image[58] = 0x04;
    image[59] = 0x02;
    dir.write("Ptn001.ptn", image);

    settings.channel = 3;
    RunPlan plan;
    ASSERT_TRUE(Build({MakeStep(1, K::kMainA)}, plan));
    ASSERT_EQ(plan.passes.size(), 1u);
    EXPECT_EQ(SentOf(plan.passes[0]), (std::vector<Sent>{{0, 0, ShortMessage(0x92, 40, 90)},
                                                         {300, 96, ShortMessage(0x92, 41, 80)}}));
    // The run opens and closes with nothing of its own; each note is released on its channel.
    const RunSchedule run = ScheduleRun(plan);
    EXPECT_EQ(test::MessagesOf(run.messages),
              (std::vector<std::uint32_t>{ShortMessage(0x92, 40, 90), ShortMessage(0x92, 40, 0),
                                          ShortMessage(0x92, 41, 80), ShortMessage(0x92, 41, 0)}));
    EXPECT_TRUE(plan.open.empty());
    EXPECT_TRUE(plan.close.empty());
    EXPECT_EQ(plan.noteOffPeriodMs, 75);
}

TEST_F(SongScheduleTest, DataBytesAbove127GoOutAs127AsThePatternPlayerSendsThem) {
    PatternContent content;
    content.notes[0] = {{1, 0, 200}, {2, 96, 128}, {3, 192, 127}};
    content.lengths = {2, 2, 1, 1};
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, content));
    settings.table[3] = 250;  // a mapping made by hand
    RunPlan plan;
    ASSERT_TRUE(Build({MakeStep(1, K::kMainA)}, plan));
    ASSERT_EQ(plan.passes.size(), 1u);
    const std::vector<std::uint32_t> want = {
        ShortMessage(0x99, 37, 127), ShortMessage(0x99, 38, 127), ShortMessage(0x99, 127, 127)};
    std::vector<std::uint32_t> got;
    for (const PassNote& n : plan.passes[0].notes) got.push_back(n.message);
    EXPECT_EQ(got, want);
    // The pattern player sends the same bytes for the same notes.
    for (std::size_t i = 0; i < want.size(); ++i) {
        const int pads[] = {1, 2, 3};
        const int velocities[] = {200, 128, 127};
        EXPECT_EQ(PatternNoteOn(settings, pads[i], velocities[i]), want[i]) << i;
    }
}

TEST_F(SongScheduleTest, OnlyNoteOnsWithANoteOrAVelocityAreSent) {
    PatternContent content;
    content.notes[0] = {{5, 0, 0}, {6, 0, 0}, {7, 0, 70}};
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, content));
    // Main A's third event becomes a type-3 event (program change).
    Bytes image = *ReadWholeFile(dir.file("Ptn001.ptn"));
    image[56 + 16 + 3] = static_cast<std::uint8_t>(image[56 + 16 + 3] | 0x18);
    dir.write("Ptn001.ptn", image);
    settings.table[5] = 0;  // pad 5 plays note 0: with velocity 0 both data bytes are 0

    RunPlan plan;
    ASSERT_TRUE(Build({MakeStep(1, K::kMainA)}, plan));
    // Note 42 with velocity 0 still goes out.
    EXPECT_EQ(SentOf(plan.passes[0]), (std::vector<Sent>{{0, 0, ShortMessage(0x99, 42, 0)}}));
}

TEST_F(SongScheduleTest, WithLoopTheFirstStepFollowsTheLastWithoutAGap) {
    PatternContent content;
    content.notes[0] = {{0, 0}};
    content.notes[2] = {{2, 0}};
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, content));
    RunPlan plan;
    ASSERT_TRUE(Build({MakeStep(1, K::kMainA), MakeStep(1, K::kMainB)}, plan));
    EXPECT_EQ(plan.passes[1].index, 1);

    PlanPassSource source(plan);
    EXPECT_EQ(source.PassAfter(plan.passes[1], true, settings), plan.passes[0]);
    EXPECT_EQ(source.PassAfter(plan.passes[1], false, settings), std::nullopt);

    // Twice through: each step starts right after the count that ended the one before.
    const RunPlan twice = RepeatPlan(plan, 2);
    ASSERT_EQ(twice.passes.size(), 4u);
    EXPECT_EQ(twice.passes[3].index, 3);
    std::vector<std::int64_t> onsets;
    for (const ScheduledMessage& m : ScheduleRun(twice).messages)
        if (IsSoundingNoteOn(m.message)) onsets.push_back(m.ms);
    EXPECT_EQ(onsets, (std::vector<std::int64_t>{0, 601, 1202, 1803}));
}

TEST(PlanPassSource, HandsOutEachTimeThroughAsPlayingReachesIt) {
    // Two steps, a billion times over: the source holds the two and hands out the next pass
    // only when asked for it, in the order RepeatPlan lays out.
    RunPlan plan;
    Pass first;
    first.lastMs = 20;
    first.notes = {{0, 0, 0, ShortMessage(0x99, 36, 1)}};
    Pass second = first;
    second.index = 1;
    second.notes = {{0, 0, 0, ShortMessage(0x99, 37, 2)}};
    plan.passes = {first, second};
    const PlaySettings settings;

    PlanPassSource endless(plan, 1'000'000'000);
    EXPECT_EQ(endless.Plan().passes.size(), 2u);
    std::optional<Pass> pass = endless.PassFrom(0, settings);
    for (int k = 0; k < 10'000; ++k) {
        ASSERT_TRUE(pass) << k;
        ASSERT_EQ(*pass, plan.passes[static_cast<std::size_t>(k % 2)]) << k;
        pass = endless.PassAfter(*pass, false, settings);
    }

    // Three times: six passes, then the end, or with loop on the first step again.
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        PlanPassSource thrice(plan, 3);
        std::vector<int> steps;
        for (auto p = thrice.PassFrom(0, settings); p && steps.size() < 8;
             p = thrice.PassAfter(*p, loop, settings))
            steps.push_back(p->index);
        EXPECT_EQ(steps, loop ? (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1})
                              : (std::vector<int>{0, 1, 0, 1, 0, 1}));
    }
}

TEST_F(SongScheduleTest, AMissingPatternFileRefusesTheStart) {
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, EverySection()));
    RunPlan plan;
    plan.tempo = 42;
    const Status s = Build({MakeStep(1, K::kMainA), MakeStep(7, K::kMainB)}, plan);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), kMissing);
    EXPECT_EQ(plan.tempo, 42);
    EXPECT_TRUE(plan.passes.empty());
}

TEST_F(SongScheduleTest, APatternFileThatIsNoPatternRefusesTheStart) {
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, EverySection()));
    Bytes truncated = *ReadWholeFile(dir.file("Ptn001.ptn"));
    truncated.resize(truncated.size() - 3);
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"Ptn002.ptn", Bytes{'S', 'N', 'G', 'H', 0x10, 0, 0, 0}},
        {"Ptn002.ptn", truncated},
        {"Ptn002.ptn", Bytes{}},
    };
    for (const auto& [name, bytes] : files) {
        dir.write(name, bytes);
        RunPlan plan;
        const Status s = Build({MakeStep(1, K::kMainA), MakeStep(2, K::kMainA)}, plan);
        EXPECT_EQ(s.message(), std::string(msg::kIncorrectFormatFile) + "Ptn002.ptn");
        EXPECT_TRUE(plan.passes.empty());
    }
}

TEST_F(SongScheduleTest, AStepOfASectionTheFileDoesNotHoldLastsOneMillisecond) {
    ASSERT_TRUE(test::WritePattern(dir.path(), 1, EverySection()));
    // A header that announces two sections: Main B and B Fill are not read.
    Bytes image = *ReadWholeFile(dir.file("Ptn001.ptn"));
    image[10] = 2;
    dir.write("Ptn001.ptn", image);
    RunPlan plan;
    ASSERT_TRUE(Build({MakeStep(1, K::kMainB), MakeStep(1, K::kAFill)}, plan));
    EXPECT_EQ(plan.passes[0].lastMs, 0);
    EXPECT_TRUE(plan.passes[0].notes.empty());
    EXPECT_EQ(plan.passes[1].lastMs, 2400);
}

}  // namespace
}  // namespace veldo
