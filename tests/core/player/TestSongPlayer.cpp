// The song player over the Song page's editor: starting, pausing, stopping, the end of a song,
// and the lock on Add and Modify; and a song really played on a runner with loop on, checked
// by the deadlines the runner computed (exact) and the order of what was sent, not by the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "PlayerFixtures.h"
#include "ScriptedDialogs.h"
#include "SongFixtures.h"
#include "TempDir.h"
#include "common/Messages.h"
#include "player/PlanPassSource.h"
#include "player/PlayerRunner.h"
#include "player/SongPlayer.h"
#include "player/SongSchedule.h"

namespace veldo {
namespace {

using namespace std::chrono_literals;
using Clock = PlayerRunner::Clock;
using K = StepKind;
using test::MakeSettings;
using test::NoteOn10;

constexpr auto kPatience = 20s;

// What the player sent, and a way to wait for it.
class Recorder {
public:
    PlayerRunner::TimedSink Timed() {
        return [this](std::uint32_t m, Clock::time_point due) { Add(m, due); };
    }
    PlayerRunner::Sink Plain() {
        return [this](std::uint32_t m) { Add(m, Clock::now()); };
    }
    bool WaitForNoteOns(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return noteOns_ >= count; });
    }
    bool WaitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, done);
    }
    std::vector<std::pair<std::uint32_t, Clock::time_point>> Take() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    void Notify() { changed_.notify_all(); }

private:
    void Add(std::uint32_t m, Clock::time_point due) {
        {
            std::lock_guard lock(mutex_);
            sent_.push_back({m, due});
            if (IsSoundingNoteOn(m)) ++noteOns_;
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::uint32_t, Clock::time_point>> sent_;
    int noteOns_ = 0;
};

class SongPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One beat each: pad 0 on Main A's downbeat, pad 2 on Main B's.
        test::PatternContent content;
        content.notes[0] = {{0, 0, 100}};
        content.notes[2] = {{2, 0, 100}};
        ASSERT_TRUE(test::WritePattern(dir.path(), 1, content));
    }
    void AddSteps(const std::vector<SongStep>& steps) {
        for (const SongStep& step : steps) {
            editor.SetSelection({});
            editor.SetText(SongField::PatternNo, std::to_string(PatternNumberOf(step)));
            editor.ChooseKind(KindOf(step));
            ASSERT_TRUE(editor.Add());
        }
    }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
    SongEditor editor{dialogs, dir.path()};
    Recorder recorder;
    PlaySettings settings = MakeSettings(255);
};

TEST_F(SongPlayerTest, WithLoopTheSongGoesOnFromTheFirstStepWithoutAGap) {
    AddSteps({MakeStep(1, K::kMainA), MakeStep(1, K::kMainB)});
    RunPlan plan;
    ASSERT_TRUE(BuildSongRunPlan(editor.CurrentSong(), editor.PlayFolder(), settings, plan));
    PlayerRunner runner(recorder.Timed(), std::make_shared<PlanPassSource>(plan), settings);
    runner.SetLoop(true);
    runner.TogglePlay();
    ASSERT_TRUE(recorder.WaitForNoteOns(5));
    runner.Stop();
    runner.Sync();

    std::vector<std::pair<std::uint32_t, Clock::time_point>> onsets;
    for (const auto& sent : recorder.Take())
        if (IsSoundingNoteOn(sent.first)) onsets.push_back(sent);
    ASSERT_GE(onsets.size(), 5u);
    // One beat at 255 beats per minute ends at 235 ms; the next step starts at the next count.
    const std::uint32_t expected[] = {NoteOn10(0, 100), NoteOn10(2, 100), NoteOn10(0, 100),
                                      NoteOn10(2, 100), NoteOn10(0, 100)};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(onsets[i].first, expected[i]);
        EXPECT_EQ(onsets[i].second - onsets[0].second, std::chrono::milliseconds(236 * i));
    }
}

TEST_F(SongPlayerTest, PlayStartsFromTheFirstStepAndLocksTheSong) {
    AddSteps({MakeStep(1, K::kMainA), MakeStep(1, K::kMainB)});
    editor.SelectOnly(1);
    SongPlayer player(editor, dialogs, recorder.Plain());
    player.SetLoop(true);  // so that it still plays when paused, however slow the machine
    ASSERT_TRUE(player.Play(settings));
    EXPECT_TRUE(player.Playing());
    EXPECT_FALSE(editor.Editable());
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});

    // Play again pauses: the run ends, the song stays locked.
    EXPECT_FALSE(player.Play(settings));
    EXPECT_FALSE(player.Playing());
    EXPECT_FALSE(editor.Editable());
    editor.SetSelection({});
    editor.SetText(SongField::PatternNo, "1");
    EXPECT_FALSE(editor.Add());
    EXPECT_EQ(editor.CurrentSong().size(), 2u);

    // And again starts anew; Stop gives the song back to editing.
    ASSERT_TRUE(player.Play(settings));
    EXPECT_TRUE(player.Playing());
    player.Stop();
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(editor.Editable());
    EXPECT_EQ(player.CurrentStep(), 0);
    EXPECT_TRUE(dialogs.Messages().empty());

    // The song player sends no volume, program or reset messages of its own.
    for (const auto& [m, due] : recorder.Take()) EXPECT_EQ(m & 0xF0u, 0x90u) << std::hex << m;
}

TEST_F(SongPlayerTest, TheListMovesWhenTheStepChangesNotOnEveryRedraw) {
    AddSteps({MakeStep(1, K::kMainA), MakeStep(1, K::kMainB), MakeStep(1, K::kMainA)});
    settings.tempo = 20;  // three seconds a step: the first one plays throughout
    SongPlayer player(editor, dialogs, recorder.Plain());
    ASSERT_TRUE(player.Play(settings));
    EXPECT_FALSE(player.Refresh());
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    // The user picks another row while the first step plays: redraws leave it picked.
    editor.SelectOnly(2);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(player.Refresh());
    EXPECT_EQ(player.CurrentStep(), 0);
    EXPECT_EQ(editor.Selection(), std::vector<int>{2});
    player.Stop();
}

TEST_F(SongPlayerTest, ASongThatCannotStartStaysStoppedAndEditable) {
    SongPlayer player(editor, dialogs, recorder.Plain());
    EXPECT_FALSE(player.Play(settings));  // no step: nothing to say
    EXPECT_TRUE(dialogs.Messages().empty());

    AddSteps({MakeStep(1, K::kMainA)});
    std::filesystem::create_directories(dir.file("sub"));
    editor.SetPlayFolder(dir.file("sub"));  // Ptn001.ptn is not there
    EXPECT_FALSE(player.Play(settings));
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(editor.Editable());
    EXPECT_EQ(dialogs.Messages(),
              std::vector<std::string>{"Some ptn files not found in current setting folder\n"
                                       "Please reset the ptn folder for playing songs"});
    EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(SongPlayerTest, TheEndOfTheLastStepWithoutLoopStopsAndSelectsTheFirstRow) {
    AddSteps({MakeStep(1, K::kMainA), MakeStep(1, K::kMainB)});
    SongPlayer player(editor, dialogs, recorder.Plain());
    std::atomic<bool> ended{false};
    player.SetOnEnded([&] {
        ended = true;
        recorder.Notify();
    });
    ASSERT_TRUE(player.Play(settings));
    ASSERT_TRUE(recorder.WaitFor([&] { return ended.load(); }));
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(player.Refresh());
    EXPECT_TRUE(editor.Editable());
    EXPECT_EQ(editor.Selection(), std::vector<int>{0});
    EXPECT_FALSE(player.Refresh());

    // Both steps sounded, in order, each released.
    std::vector<std::uint32_t> sent;
    for (const auto& [m, due] : recorder.Take()) sent.push_back(m);
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{NoteOn10(0, 100), ReleaseOf(NoteOn10(0, 100)),
                                                NoteOn10(2, 100), ReleaseOf(NoteOn10(2, 100))}));
}

}  // namespace
}  // namespace veldo
