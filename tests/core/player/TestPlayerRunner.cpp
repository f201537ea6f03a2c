// The runner against a sink that notes when each message arrived. Short real runs at fast
// tempos; the checks are on order, content and deadlines (computed, so exact), and on send
// times only that none is early. Waiting has a generous limit and asserts no timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "PlayerFixtures.h"
#include "player/PatternPassSource.h"
#include "player/PatternSchedule.h"
#include "player/PlanPassSource.h"
#include "player/PlaySchedule.h"
#include "player/PlayerRunner.h"
#include "player/RunTimeline.h"
#include "player/SongSchedule.h"
#include "player/ThreadPriority.h"

namespace veldo {
namespace {

using Clock = PlayerRunner::Clock;
using namespace std::chrono_literals;
using test::MakeSection;
using test::MakeSettings;
using test::NoteOn10;

constexpr auto kPatience = 20s;

struct Received {
    std::uint32_t message;
    Clock::time_point due;
    Clock::time_point at;
};

// Keeps every message with its deadline and arrival; lets the test wait for a condition.
class RecordingSink {
public:
    PlayerRunner::TimedSink Sink() {
        return [this](std::uint32_t message, Clock::time_point due) {
            const auto at = Clock::now();
            {
                std::lock_guard lock(mutex_);
                received_.push_back({message, due, at});
            }
            changed_.notify_all();
        };
    }
    bool WaitUntil(const std::function<bool(const std::vector<Received>&)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return done(received_); });
    }
    bool WaitForMessage(std::uint32_t message, int count = 1) {
        return WaitUntil([&](const std::vector<Received>& r) {
            return std::count_if(r.begin(), r.end(),
                                 [&](const Received& x) { return x.message == message; }) >= count;
        });
    }
    std::vector<Received> Take() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<std::uint32_t> Messages() {
        std::vector<std::uint32_t> out;
        for (const Received& r : Take()) out.push_back(r.message);
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> received_;
};

// Raised by the runner's stop callback.
struct StopFlag {
    std::mutex mutex;
    std::condition_variable cv;
    bool stopped = false;
    std::function<void()> Callback() {
        return [this] {
            {
                std::lock_guard lock(mutex);
                stopped = true;
            }
            cv.notify_all();
        };
    }
    bool Wait() {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, kPatience, [this] { return stopped; });
    }
};

std::int64_t MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// None early; none absurdly late (a loaded machine may be late, never by seconds).
void ExpectOnTime(const std::vector<Received>& received) {
    for (const Received& r : received) {
        EXPECT_GE(r.at, r.due);
        EXPECT_LT(r.at - r.due, 2s);
    }
}

// Waits, with a limit, until the cursor has moved past `tick`.
bool WaitForCursor(const PlayerRunner& runner, std::uint32_t tick) {
    const auto limit = Clock::now() + kPatience;
    while (runner.CursorTicks() < tick) {
        if (Clock::now() > limit) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

int Count(const std::vector<std::uint32_t>& messages, std::uint32_t message) {
    return static_cast<int>(std::count(messages.begin(), messages.end(), message));
}

// Every sounding note-on is followed by its release somewhere after it.
void ExpectAllReleased(const std::vector<std::uint32_t>& messages) {
    std::vector<std::uint32_t> open;
    for (const std::uint32_t m : messages) {
        if (IsSoundingNoteOn(m)) {
            open.push_back(ReleaseOf(m));
        } else if (const auto it = std::find(open.begin(), open.end(), m); it != open.end()) {
            open.erase(it);
        }
    }
    EXPECT_TRUE(open.empty());
}

struct Player {
    explicit Player(const PlaySection& section, int tempo)
        : source(std::make_shared<PatternPassSource>(std::make_shared<const PlaySection>(section))),
          runner(sink.Sink(), source, MakeSettings(tempo)) {
        runner.SetOnStopped(stop.Callback());
    }
    RecordingSink sink;
    StopFlag stop;
    std::shared_ptr<PatternPassSource> source;
    PlayerRunner runner;
};

TEST(PlayerRunner, PlaysAPassAtItsDeadlinesAndStopsOnItsOwn) {
    const PlaySection section = MakeSection({{0, 0, 90}, {2, 0, 80}, {2, 191, 70}, {5, 100}});
    Player p(section, 255);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.stop.Wait());
    EXPECT_EQ(p.runner.State(), PlayState::kStopped);
    EXPECT_EQ(p.runner.CursorTicks(), 0u);

    const RunSchedule expected = ScheduleRun(PatternRunPlan(section, MakeSettings(255), 0, 1));
    const std::vector<Received> received = p.sink.Take();
    ASSERT_EQ(received.size(), expected.messages.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].message, expected.messages[i].message) << i;
        EXPECT_EQ(received[i].due - received[0].due,
                  std::chrono::milliseconds(expected.messages[i].ms))
            << i;
    }
    ExpectOnTime(received);
}

TEST(PlayerRunner, LoopTakesTheLatestSectionAtEachPass) {
    Player p(MakeSection({{0, 0}}), 255);
    p.runner.SetLoop(true);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(0, 100)));
    p.source->SetSection(std::make_shared<const PlaySection>(MakeSection({{1, 0}})));
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(1, 100), 2));
    p.runner.Stop();
    p.runner.Sync();
    EXPECT_EQ(p.runner.State(), PlayState::kStopped);

    const std::vector<Received> received = p.sink.Take();
    const Clock::time_point start = received.front().due;
    bool switched = false;
    for (const Received& r : received) {
        if (!IsSoundingNoteOn(r.message)) continue;
        // One beat at 255 BPM: each pass runs through 236 milliseconds.
        EXPECT_EQ(MsBetween(start, r.due) % 236, 0);
        if (r.message == NoteOn10(1, 100)) switched = true;
        if (switched) {
            EXPECT_EQ(r.message, NoteOn10(1, 100));
        }
    }
    ExpectOnTime(received);
    const std::vector<std::uint32_t> messages = p.sink.Messages();
    ExpectAllReleased(messages);
    EXPECT_EQ(std::vector<std::uint32_t>(messages.end() - 3, messages.end()),
              PatternCloseMessages());
}

TEST(PlayerRunner, AnEditOfThePlayingSectionIsHeardFromWherePlayingIs) {
    // 100 BPM, loop off, so there is no next pass that could sound the edit instead: the first
    // note sounds, then the section is edited while the cursor is in beat 0.
    Player p(MakeSection({{0, 0}, {1, 767}}), 100);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(0, 100)));
    ASSERT_TRUE(WaitForCursor(p.runner, 2));
    // A note added ahead of the cursor (tick 384, 1200 ms in), one added behind it (tick 0) and
    // the last one removed.
    p.source->SetSection(
        std::make_shared<const PlaySection>(MakeSection({{0, 0}, {3, 0}, {2, 384}})));
    p.runner.SourceChanged();
    ASSERT_TRUE(p.stop.Wait());

    const std::vector<Received> received = p.sink.Take();
    std::vector<std::pair<std::uint32_t, std::int64_t>> ons;
    for (const Received& r : received)
        if (IsSoundingNoteOn(r.message))
            ons.push_back({r.message, MsBetween(received[0].due, r.due)});
    EXPECT_EQ(ons, (std::vector<std::pair<std::uint32_t, std::int64_t>>{{NoteOn10(0, 100), 0},
                                                                        {NoteOn10(2, 100), 1200}}));
    // The pass now ends with the edited section's last beat: beat 2 ends 1800 ms in (the old
    // section's beat 3 at 2400).
    EXPECT_EQ(MsBetween(received[0].due, received.back().due), 1800);
    ExpectAllReleased(p.sink.Messages());
}

TEST(PlayerRunner, NothingToPlayOpensClosesAndStops) {
    Player p(PlaySection{}, 100);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.stop.Wait());
    EXPECT_EQ(p.sink.Messages(),
              (std::vector<std::uint32_t>{test::kVolume127, test::kProgram0Ch10, test::kAllNotesOff,
                                          test::kResetControllers, test::kProgram0}));
    EXPECT_EQ(p.runner.State(), PlayState::kStopped);
}

TEST(PlayerRunner, StopClosesAlsoWhenStoppedAndVolumeGoesOutAtOnce) {
    Player p(MakeSection({{0, 0}}), 100);
    p.runner.Stop();
    p.runner.SetVolume(50);
    p.runner.SetVolume(300);
    p.runner.Sync();
    EXPECT_EQ(p.sink.Messages(),
              (std::vector<std::uint32_t>{test::kAllNotesOff, test::kResetControllers,
                                          test::kProgram0, 0x320BB9, 0x7F0BB9}));
    EXPECT_EQ(p.runner.Volume(), 127);
}

TEST(PlayerRunner, PauseReleasesAndResumeReopensFromTheCursor) {
    // 20 BPM: the second note is 21 seconds away, so the run is paused long before it.
    Player p(MakeSection({{0, 0}, {1, 1344}}), 20);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(0, 100)));
    ASSERT_TRUE(WaitForCursor(p.runner, 2));
    p.runner.TogglePlay();
    p.runner.Sync();
    EXPECT_EQ(p.runner.State(), PlayState::kPaused);
    const std::uint32_t cursor = p.runner.CursorTicks();
    EXPECT_GE(cursor, 2u);
    std::vector<std::uint32_t> messages = p.sink.Messages();
    ExpectAllReleased(messages);
    const std::size_t atPause = messages.size();

    p.runner.TogglePlay();
    p.runner.Sync();
    EXPECT_EQ(p.runner.State(), PlayState::kPlaying);
    EXPECT_GE(p.runner.CursorTicks(), cursor);
    messages = p.sink.Messages();
    ASSERT_GE(messages.size(), atPause + 2);
    EXPECT_EQ(messages[atPause], test::kVolume127);
    EXPECT_EQ(messages[atPause + 1], test::kProgram0Ch10);
    // Resumed past tick 0: the first note does not sound again.
    EXPECT_EQ(Count(messages, NoteOn10(0, 100)), 1);
    p.runner.Stop();
    p.runner.Sync();
    EXPECT_EQ(p.runner.CursorTicks(), 0u);
}

TEST(PlayerRunner, TempoChangeKeepsTheCursorTickAndRetimesTheRest) {
    Player p(MakeSection({{0, 0}, {1, 192}, {2, 384}, {3, 576}}), 20);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(0, 100)));
    ASSERT_TRUE(WaitForCursor(p.runner, 2));
    p.runner.SetHold(true);
    p.runner.Sync();
    const std::uint32_t held = p.runner.CursorTicks();
    p.runner.SetTempo(255);
    p.runner.Sync();
    EXPECT_EQ(p.runner.CursorTicks(), held);
    EXPECT_EQ(p.runner.Tempo(), 255);
    p.runner.SetHold(false);
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(3, 100)));
    p.runner.Stop();
    p.runner.Sync();

    const std::vector<Received> received = p.sink.Take();
    std::vector<Clock::time_point> dues;
    for (const Received& r : received)
        if (IsSoundingNoteOn(r.message)) dues.push_back(r.due);
    // Each note once; beats 1 to 3 at 255 BPM: ticks 192, 384, 576 are ms 235, 470, 705.
    ASSERT_EQ(dues.size(), 4u);
    EXPECT_EQ(MsBetween(dues[1], dues[2]), 235);
    EXPECT_EQ(MsBetween(dues[2], dues[3]), 235);
    ExpectOnTime(received);
}

TEST(PlayerRunner, SeekWhilePlayingGoesOnFromThere) {
    Player p(MakeSection({{0, 0}, {1, 192}, {2, 384}, {3, 576}, {4, 768}, {5, 960}}), 20);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(0, 100)));
    p.runner.Seek(960);
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(5, 100)));
    p.runner.Stop();
    p.runner.Sync();
    const std::vector<std::uint32_t> messages = p.sink.Messages();
    for (int pad = 1; pad <= 4; ++pad) EXPECT_EQ(Count(messages, NoteOn10(pad, 100)), 0) << pad;
    ExpectAllReleased(messages);
}

TEST(PlayerRunner, ChannelChangeTakesEffectWhilePlaying) {
    Player p(MakeSection({{0, 0}, {1, 192}}), 20);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.sink.WaitForMessage(NoteOn10(0, 100)));
    p.runner.SetChannel(2);
    p.runner.SetTempo(255);
    ASSERT_TRUE(p.sink.WaitForMessage(ShortMessage(0x91, 37, 100)));
    p.runner.Stop();
    p.runner.Sync();
    EXPECT_EQ(Count(p.sink.Messages(), NoteOn10(1, 100)), 0);
}

TEST(PlayerRunner, SeekWhileStoppedIsWherePlayingStarts) {
    Player p(MakeSection({{0, 0}, {1, 100}, {2, 300}}), 255);
    p.runner.Seek(150);
    p.runner.Sync();
    EXPECT_EQ(p.runner.CursorTicks(), 150u);
    p.runner.TogglePlay();
    ASSERT_TRUE(p.stop.Wait());
    const std::vector<std::uint32_t> messages = p.sink.Messages();
    EXPECT_EQ(Count(messages, NoteOn10(0, 100)), 0);
    EXPECT_EQ(Count(messages, NoteOn10(1, 100)), 0);
    EXPECT_EQ(Count(messages, NoteOn10(2, 100)), 1);
}

TEST(PlayerRunner, APlanLoopsFromItsLastPassToItsFirstWithoutAGap) {
    // Two passes made by hand, as a song's steps are.
    RunPlan plan;
    plan.noteOffPeriodMs = 5;
    Pass first;
    first.lastMs = 20;
    first.notes = {{0, 0, 0, NoteOn10(0, 1)}};
    Pass second = first;
    second.index = 1;
    second.lastMs = 10;
    second.notes = {{0, 0, 0, NoteOn10(1, 2)}};
    plan.passes = {first, second};
    RecordingSink sink;
    PlayerRunner runner(sink.Sink(), std::make_shared<PlanPassSource>(plan));
    runner.SetLoop(true);
    runner.TogglePlay();
    ASSERT_TRUE(sink.WaitForMessage(NoteOn10(0, 1), 3));
    runner.Stop();
    runner.Sync();
    std::vector<std::pair<std::uint32_t, std::int64_t>> ons;
    const std::vector<Received> received = sink.Take();
    for (const Received& r : received)
        if (IsSoundingNoteOn(r.message))
            ons.push_back({r.message, MsBetween(received[0].due, r.due)});
    ASSERT_GE(ons.size(), 5u);
    const std::vector<std::pair<std::uint32_t, std::int64_t>> expected = {{NoteOn10(0, 1), 0},
                                                                          {NoteOn10(1, 2), 21},
                                                                          {NoteOn10(0, 1), 32},
                                                                          {NoteOn10(1, 2), 53},
                                                                          {NoteOn10(0, 1), 64}};
    EXPECT_EQ(std::vector(ons.begin(), ons.begin() + 5), expected);
}

TEST(PlayerRunner, ASendThatBlocksDropsTheLateNoteOnsNotTheirNoteOffs) {
    // 255 BPM: the notes are due at 0, 29, 58 and 220 ms. The port blocks the first note-on's
    // send for 100 ms, as a port being opened elsewhere or a full buffer does: the notes of 29
    // and 58 ms are then more than 30 ms late and are dropped instead of going out in a burst.
    const PlaySection section = MakeSection({{0, 0}, {1, 24}, {2, 48}, {3, 180}});
    RecordingSink sink;
    const PlayerRunner::TimedSink record = sink.Sink();
    bool blocked = false;
    StopFlag stop;  // outlives the runner, whose thread raises it
    PlayerRunner runner(
        [&](std::uint32_t message, Clock::time_point due) {
            if (IsSoundingNoteOn(message) && !blocked) {
                blocked = true;
                std::this_thread::sleep_until(due + 100ms);
            }
            record(message, due);
        },
        std::make_shared<PatternPassSource>(std::make_shared<const PlaySection>(section)),
        MakeSettings(255));
    runner.SetOnStopped(stop.Callback());
    runner.TogglePlay();
    ASSERT_TRUE(stop.Wait());

    const std::vector<std::uint32_t> messages = sink.Messages();
    EXPECT_EQ(Count(messages, NoteOn10(0, 100)), 1);
    EXPECT_EQ(Count(messages, NoteOn10(1, 100)), 0);
    EXPECT_EQ(Count(messages, NoteOn10(2, 100)), 0);
    // Every note that sounded is released, and the count tells exactly what was left out (on
    // a very busy machine the last note may be late as well).
    ExpectAllReleased(messages);
    const auto sounded = static_cast<std::uint64_t>(
        std::count_if(messages.begin(), messages.end(), IsSoundingNoteOn));
    EXPECT_EQ(runner.DroppedNoteOns() + sounded, 4u);
    EXPECT_GE(runner.DroppedNoteOns(), 2u);
    EXPECT_EQ(std::vector<std::uint32_t>(messages.end() - 3, messages.end()),
              PatternCloseMessages());
}

TEST(PlayerRunner, DestroyingWhilePlayingCloses) {
    RecordingSink sink;
    {
        PlayerRunner runner(sink.Sink(),
                            std::make_shared<PatternPassSource>(
                                std::make_shared<const PlaySection>(MakeSection({{0, 0}}))),
                            MakeSettings(20));
        runner.TogglePlay();
        ASSERT_TRUE(sink.WaitForMessage(NoteOn10(0, 100)));
    }
    const std::vector<std::uint32_t> messages = sink.Messages();
    ExpectAllReleased(messages);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(messages.end() - 3, messages.end()),
              PatternCloseMessages());
}

// The broker (RealtimeKit in the desktop app) is asked only when the system refuses SCHED_FIFO
// to the player's thread itself, with that thread's id and the priority, and its answer is the
// runner's. Which way this machine goes depends on who runs the test; both are checked.
TEST(PlayerRunner, AsksTheBrokerOnlyWhenTheSystemRefusesRealTime) {
    bool systemGrants = false;
    std::thread([&systemGrants] { systemGrants = RequestRealtime(20); }).join();
    for (const bool brokerGrants : {false, true}) {
        std::mutex mutex;
        std::vector<std::pair<long, int>> asked;
        PlayerOptions options;
        options.realtimePriority = 20;
        options.broker = [&](long tid, int priority) {
            std::lock_guard lock(mutex);
            asked.emplace_back(tid, priority);
            return brokerGrants;
        };
        PlayerRunner runner(PlayerRunner::Sink{}, std::make_shared<PatternPassSource>(), {},
                            options);
        std::lock_guard lock(mutex);
        if (systemGrants) {
            EXPECT_TRUE(asked.empty());
            EXPECT_TRUE(runner.Realtime());
            EXPECT_EQ(SchedulingOf(runner.ThreadId()), "SCHED_FIFO 20");
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], std::make_pair(runner.ThreadId(), 20));
            EXPECT_EQ(runner.Realtime(), brokerGrants);
        }
    }
    // Priority 0 asks nobody.
    bool asked = false;
    PlayerOptions none;
    none.realtimePriority = 0;
    none.broker = [&asked](long, int) { return asked = true; };
    PlayerRunner runner(PlayerRunner::Sink{}, std::make_shared<PatternPassSource>(), {}, none);
    EXPECT_FALSE(runner.Realtime());
    EXPECT_FALSE(asked);
    EXPECT_EQ(SchedulingOf(runner.ThreadId()), "SCHED_OTHER");
}

TEST(PlaySchedule, PlaysThePlanAsItsScheduleSays) {
    const RunPlan plan = PatternRunPlan(MakeSection({{0, 0, 90}, {2, 0, 80}, {2, 191, 70}}),
                                        MakeSettings(255), 0, 2);
    std::vector<std::uint32_t> sent;
    std::mutex mutex;
    EXPECT_TRUE(PlaySchedule(plan, [&](std::uint32_t m) {
        std::lock_guard lock(mutex);
        sent.push_back(m);
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent, test::MessagesOf(ScheduleRun(plan).messages));
}

TEST(PlaySchedule, PlaysOneTimeThroughTimesOverAsRepeatPlanLaysItOut) {
    const RunPlan once = PatternRunPlan(MakeSection({{0, 0, 90}, {2, 0, 80}, {2, 191, 70}}),
                                        MakeSettings(255), 0, 1);
    std::vector<std::uint32_t> sent;
    std::mutex mutex;
    EXPECT_TRUE(PlaySchedule(
        once,
        [&](std::uint32_t m) {
            std::lock_guard lock(mutex);
            sent.push_back(m);
        },
        nullptr, 3));
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent, test::MessagesOf(ScheduleRun(RepeatPlan(once, 3)).messages));
    EXPECT_EQ(Count(sent, NoteOn10(2, 80)), 3);
}

TEST(PlaySchedule, CancelStopsAndCloses) {
    const RunPlan plan = PatternRunPlan(MakeSection({{0, 0}, {1, 700}}), MakeSettings(20), 0, 3);
    std::atomic<bool> cancel{false};
    std::vector<std::uint32_t> sent;
    std::mutex mutex;
    EXPECT_FALSE(PlaySchedule(
        plan,
        [&](std::uint32_t m) {
            std::lock_guard lock(mutex);
            sent.push_back(m);
            if (IsSoundingNoteOn(m)) cancel.store(true);
        },
        &cancel));
    std::lock_guard lock(mutex);
    EXPECT_EQ(Count(sent, NoteOn10(1, 100)), 0);
    ExpectAllReleased(sent);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::uint32_t>(sent.end() - 3, sent.end()), PatternCloseMessages());
}

}  // namespace
}  // namespace veldo
