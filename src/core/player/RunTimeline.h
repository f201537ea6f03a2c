#pragma once
// A run in time, one event after the other: the passes the owner hands it, and the note-off
// queue that a timer of its own empties every eighth of a beat. Times are milliseconds from
// the start of the run; the pure scheduler drives it to the end at once, the runner drives it
// against the clock, so both send the same messages in the same order.
//
// Within one millisecond the sequencer goes first: the pass's note-ons, then the end of the
// pass, then the note-off timer. A note that sounds on the note-off grid is therefore released
// in the same millisecond, and one that sounds just after waits a whole period.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "player/Schedule.h"

namespace veldo {

class RunTimeline {
public:
    enum class Step { kIdle, kSent, kPassEnded };

    // The note-off grid runs from the start of the run at this period (at least 1 ms).
    explicit RunTimeline(int noteOffPeriodMs);

    // The opening messages, at ms 0.
    void Open(std::span<const std::uint32_t> messages, std::vector<ScheduledMessage>& out);

    // `pass` processes its first elapsed count at run ms `atMs` and one count per millisecond
    // after it. Replaces the current pass (a seek, a tempo change, the next pass).
    void BeginPass(Pass pass, std::int64_t atMs);
    // The sequencer stands still: no pass until the next BeginPass; the note-off grid goes on.
    void DropPass();
    bool HasPass() const { return pass_.has_value(); }
    // Only while HasPass().
    const Pass& CurrentPass() const { return *pass_; }
    // The run ms at which the current pass processes its first elapsed count.
    std::int64_t PassStartMs() const { return passStartMs_; }

    // When the next event is due: a note-on, the end of the pass, or a note-off (only while
    // one is queued). Nothing when nothing is.
    std::optional<std::int64_t> NextDueMs() const;

    // Carries out what is due at NextDueMs(), one kind at a time in the order above. After
    // kPassEnded the owner begins the next pass one millisecond later or closes the run at
    // that millisecond. Note-ons due before `dropBeforeMs` are late: they are dropped (not
    // sent, nothing to release) and counted; the pure scheduler never gives one.
    Step Advance(std::vector<ScheduledMessage>& out,
                 std::int64_t dropBeforeMs = std::numeric_limits<std::int64_t>::min());
    // The note-ons dropped as late so far.
    std::uint64_t DroppedNoteOns() const { return dropped_; }

    // The elapsed count the pass processes next, once everything due up to run ms `doneMs` has
    // been carried out. Only while HasPass().
    std::int64_t NextElapsed(std::int64_t doneMs) const;

    // Sends the queued note-offs at `atMs` (pause and stop).
    void Release(std::int64_t atMs, std::vector<ScheduledMessage>& out);
    // Releases, then sends `messages` at `atMs`; the run has no pass afterwards.
    void Close(std::span<const std::uint32_t> messages, std::int64_t atMs,
               std::vector<ScheduledMessage>& out);

    // The MIDI-file tick of run ms `ms` at the tempo of the last pass.
    std::int64_t TickAt(std::int64_t ms) const;
    // The tick of the last message sent.
    std::int64_t LastTick() const { return lastTick_; }

private:
    std::optional<std::int64_t> NoteDueMs() const;
    std::optional<std::int64_t> EndDueMs() const;
    std::optional<std::int64_t> FlushDueMs() const;
    void Emit(std::int64_t ms, std::int64_t tick, std::uint32_t message,
              std::vector<ScheduledMessage>& out);

    std::int64_t period_;
    std::optional<Pass> pass_;
    std::int64_t passStartMs_ = 0;
    std::int64_t passOriginTick_ = 0;
    std::size_t nextNote_ = 0;
    bool endReported_ = false;
    double msPerTick_ = 3.125;
    // The note-ons sounded and not yet released, and the ms of the oldest of them.
    std::vector<std::uint32_t> queue_;
    std::int64_t queuedSinceMs_ = 0;
    std::int64_t lastTick_ = 0;
    std::uint64_t dropped_ = 0;
};

// Lays out a whole plan: opens at ms 0, plays the passes one after another (each starts one
// millisecond after the last elapsed count of the one before), and closes in the last
// millisecond of the last pass. A plan without passes opens and closes at ms 0.
RunSchedule ScheduleRun(const RunPlan& plan);

}  // namespace veldo
