/*
 * Turns a plan's passes into timed messages by always carrying out the earliest of three events:
 * the pass's next note-ons, the end of the pass, and the flush of queued note-offs on a fixed
 * grid. BeginPass maps a pass's elapsed counts onto run milliseconds from its start. Advance sends
 * what is due and queues each note-on it sends, and Release empties that queue as note-offs. Every
 * message leaves through Emit, which keeps ticks from falling.
 */
#include "player/RunTimeline.h"

#include <algorithm>
#include <cmath>

namespace veldo {

// A period of 0 or less would break the grid division in FlushDueMs, so it is raised to 1.
RunTimeline::RunTimeline(int noteOffPeriodMs) : period_(std::max(1, noteOffPeriodMs)) {}

void RunTimeline::Open(std::span<const std::uint32_t> messages,
                       std::vector<ScheduledMessage>& out) {
    for (const std::uint32_t m : messages) Emit(0, 0, m, out);
}

void RunTimeline::BeginPass(Pass pass, std::int64_t atMs) {
    // Time only goes forward: a note outside the pass's own counts is never due.
    pass.lastMs = std::max(pass.lastMs, pass.firstMs);
    std::erase_if(pass.notes,
                  [&pass](const PassNote& n) { return n.ms < pass.firstMs || n.ms > pass.lastMs; });
    // msPerTick_ is set before TickAt below so that the origin tick uses the new pass's tempo; a
    // pass without a positive rate keeps the old one.
    msPerTick_ = pass.msPerTick > 0 ? pass.msPerTick : msPerTick_;
    passStartMs_ = atMs;
    passOriginTick_ = TickAt(atMs);
    nextNote_ = 0;
    endReported_ = false;
    pass_ = std::move(pass);
}

void RunTimeline::DropPass() { pass_.reset(); }

std::optional<std::int64_t> RunTimeline::NoteDueMs() const {
    if (!pass_ || nextNote_ >= pass_->notes.size()) return std::nullopt;
    return passStartMs_ + (pass_->notes[nextNote_].ms - pass_->firstMs);
}

std::optional<std::int64_t> RunTimeline::EndDueMs() const {
    if (!pass_ || endReported_) return std::nullopt;
    return passStartMs_ + (pass_->lastMs - pass_->firstMs);
}

std::optional<std::int64_t> RunTimeline::FlushDueMs() const {
    if (queue_.empty()) return std::nullopt;
    // The first tick of the grid at or after the oldest queued note-on; the grid's first tick
    // is one period after the start.
    const std::int64_t k = std::max<std::int64_t>(1, (queuedSinceMs_ + period_ - 1) / period_);
    return k * period_;
}

std::optional<std::int64_t> RunTimeline::NextDueMs() const {
    std::optional<std::int64_t> due;
    for (const auto& candidate : {NoteDueMs(), EndDueMs(), FlushDueMs()})
        if (candidate && (!due || *candidate < *due)) due = candidate;
    return due;
}

RunTimeline::Step RunTimeline::Advance(std::vector<ScheduledMessage>& out,
                                       std::int64_t dropBeforeMs) {
    const auto due = NextDueMs();
    if (!due) return Step::kIdle;
    if (NoteDueMs() == due) {
        // All note-ons of the same ms go out in one step, in the pass's order; queuedSinceMs_ is
        // set only when the queue was empty, so later notes share the oldest one's flush.
        while (NoteDueMs() == due) {
            const PassNote& note = pass_->notes[nextNote_++];
            // A dropped note-on is neither sent nor queued, so no note-off follows it; the step
            // still answers kSent.
            if (*due < dropBeforeMs && IsSoundingNoteOn(note.message)) {
                ++dropped_;
                continue;
            }
            const std::int64_t tick =
                passOriginTick_ + (static_cast<std::int64_t>(note.tick) - pass_->firstTick);
            Emit(*due, tick, note.message, out);
            if (queue_.empty()) queuedSinceMs_ = *due;
            queue_.push_back(note.message);
        }
        return Step::kSent;
    }
    if (EndDueMs() == due) {
        endReported_ = true;
        return Step::kPassEnded;
    }
    Release(*due, out);
    return Step::kSent;
}

std::int64_t RunTimeline::NextElapsed(std::int64_t doneMs) const {
    // Example: with a pass started at run ms 100 and firstMs 0, doneMs 149 gives count 50; lastMs
    // + 1 means every count is done.
    const std::int64_t next = pass_->firstMs + (doneMs + 1 - passStartMs_);
    return std::clamp(next, pass_->firstMs, pass_->lastMs + 1);
}

void RunTimeline::Release(std::int64_t atMs, std::vector<ScheduledMessage>& out) {
    for (const std::uint32_t m : queue_) Emit(atMs, TickAt(atMs), ReleaseOf(m), out);
    queue_.clear();
}

void RunTimeline::Close(std::span<const std::uint32_t> messages, std::int64_t atMs,
                        std::vector<ScheduledMessage>& out) {
    Release(atMs, out);
    for (const std::uint32_t m : messages) Emit(atMs, TickAt(atMs), m, out);
    pass_.reset();
}

std::int64_t RunTimeline::TickAt(std::int64_t ms) const {
    return std::llround(static_cast<double>(ms) / msPerTick_);
}

void RunTimeline::Emit(std::int64_t ms, std::int64_t tick, std::uint32_t message,
                       std::vector<ScheduledMessage>& out) {
    // Rounding ms back to ticks may put a note-off a tick before the note-on it follows; a
    // MIDI file cannot go back in time, so it keeps the note-on's tick.
    lastTick_ = std::max(lastTick_, tick);
    out.push_back({ms, lastTick_, message});
}

RunSchedule ScheduleRun(const RunPlan& plan) {
    RunSchedule run;
    run.tempo = plan.tempo;
    run.close = plan.close;
    RunTimeline timeline(plan.noteOffPeriodMs);
    timeline.Open(plan.open, run.messages);
    if (plan.passes.empty()) {
        timeline.Close(plan.close, 0, run.messages);
        return run;
    }
    std::size_t next = 0;
    timeline.BeginPass(plan.passes[next++], 0);
    while (const auto due = timeline.NextDueMs()) {
        // After Close the pass is gone and the queue is empty, so NextDueMs answers nothing and
        // the loop stops.
        if (timeline.Advance(run.messages) != RunTimeline::Step::kPassEnded) continue;
        if (next < plan.passes.size()) {
            timeline.BeginPass(plan.passes[next++], *due + 1);
        } else {
            timeline.Close(plan.close, *due, run.messages);
            run.endMs = *due + 1;
        }
    }
    run.endTick = std::max(timeline.LastTick(), timeline.TickAt(run.endMs));
    return run;
}

}  // namespace veldo
