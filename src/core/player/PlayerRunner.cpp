/*
 * Runs one thread that sleeps until a posted command or the next due message, sends what is due at
 * runStart_ plus its millisecond, then applies the queued commands in posting order. Callers only
 * append Commands under mutex_, and Sync waits on done_ until executed_ reaches the posted_ count
 * it saw. Passes come from the PassSource: PassFrom on start, seek and hold release, PassAfter
 * when a pass ends, Retime on tempo, channel, table or content changes. The getters read atomics
 * only, the cursor being worked out from a published CursorAnchor.
 */
#include "player/PlayerRunner.h"

#include <algorithm>

#include "player/ThreadPriority.h"

namespace veldo {

// Wraps a plain sink in a TimedSink that ignores the deadline; an empty sink makes one that sends
// nothing.
PlayerRunner::PlayerRunner(Sink sink, std::shared_ptr<PassSource> source, PlaySettings settings,
                           PlayerOptions options)
    : PlayerRunner(TimedSink([plain = std::move(sink)](std::uint32_t m, Clock::time_point) {
                       if (plain) plain(m);
                   }),
                   std::move(source), std::move(settings), options) {}

PlayerRunner::PlayerRunner(TimedSink sink, std::shared_ptr<PassSource> source,
                           PlaySettings settings, PlayerOptions options)
    : sink_(std::move(sink)),
      source_(std::move(source)),
      options_(options),
      tempo_(ClampTempo(settings.tempo)),
      volume_(ClampVolume(settings.volume)),
      anchor_(std::make_shared<const CursorAnchor>()),
      settings_(std::move(settings)) {
    // Written back clamped so settings_ matches Tempo() and Volume(). It is final before the
    // thread that reads it starts.
    settings_.tempo = tempo_.load();
    settings_.volume = volume_.load();
    settings_.channel = ClampChannel(settings_.channel);
    thread_ = std::thread([this] { Run(); });
    // Realtime() answers from the start.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return started_; });
}

PlayerRunner::~PlayerRunner() {
    {
        std::lock_guard lock(mutex_);
        // With quit_ set, Run closes a run that is playing or paused and then returns, so join
        // also waits for the closing messages.
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PlayerRunner::Post(Command command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
        // posted_ counts every command ever queued, and Sync waits for executed_ to catch up with
        // it.
        ++posted_;
    }
    wake_.notify_one();
}

void PlayerRunner::TogglePlay() { Post({Kind::kToggle}); }
void PlayerRunner::Stop() { Post({Kind::kStop}); }
void PlayerRunner::Seek(std::uint32_t tick) { Post({Kind::kSeek, tick}); }
void PlayerRunner::SetHold(bool hold) { Post({Kind::kHold, hold ? 1 : 0}); }
// Not a command: RunDue reads the atomic when a pass ends, so the change applies at the next pass
// end.
void PlayerRunner::SetLoop(bool loop) { loop_.store(loop); }

void PlayerRunner::SetTempo(int tempo) {
    tempo_.store(ClampTempo(tempo));
    Post({Kind::kTempo, ClampTempo(tempo)});
}

void PlayerRunner::SetVolume(int volume) {
    volume_.store(ClampVolume(volume));
    Post({Kind::kVolume, ClampVolume(volume)});
}

void PlayerRunner::SetChannel(int channel) { Post({Kind::kChannel, ClampChannel(channel)}); }
void PlayerRunner::SetKit(int kit) { Post({Kind::kKit, kit}); }
void PlayerRunner::SourceChanged() { Post({Kind::kSource}); }

void PlayerRunner::SetNoteTable(const NoteTable& table) {
    Command command{Kind::kTable};
    command.table = table;
    Post(command);
}

void PlayerRunner::SetOnStopped(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    onStopped_ = std::move(callback);
}

void PlayerRunner::Sync() {
    std::unique_lock lock(mutex_);
    // On the runner thread the wait would never end, since only that thread raises executed_, so
    // it returns at once.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    const std::uint64_t target = posted_;
    done_.wait(lock, [&] { return executed_ >= target; });
}

void PlayerRunner::Run() {
    TightenTimerSlack();
    threadId_.store(CurrentThreadId());
    bool realtime = RequestRealtime(options_.realtimePriority);
    if (!realtime && options_.realtimePriority > 0 && options_.broker)
        realtime = options_.broker(CurrentThreadId(), options_.realtimePriority);
    realtime_.store(realtime);
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    done_.notify_all();

    std::vector<Command> commands;
    for (;;) {
        bool quit = false;
        {
            std::unique_lock lock(mutex_);
            // Sleeps until a command, quit, or the next due message. With nothing due there is no
            // deadline, and a deadline already past leaves the loop at once.
            while (commands_.empty() && !quit_) {
                const auto wake = NextWake();
                if (!wake) {
                    wake_.wait(lock);
                } else {
                    if (Clock::now() >= *wake) break;
                    wake_.wait_until(lock, *wake);
                }
            }
            commands.swap(commands_);
            quit = quit_;
        }
        const Clock::time_point now = Clock::now();
        // Due messages go out first, so the commands act on a timeline brought up to now.
        RunDue(now);
        for (const Command& command : commands) Apply(command, now);
        if (quit && state_.load() != PlayState::kStopped) StopRun(now);
        PublishCursor();

        std::function<void()> stopped;
        {
            std::lock_guard lock(mutex_);
            // Counted only after the commands ran and the cursor was published, so Sync returns
            // with their effects visible.
            executed_ += commands.size();
            // The callback is copied under the lock and called outside it, so it may post
            // commands, which take mutex_.
            if (stoppedByItself_) stopped = onStopped_;
        }
        if (!commands.empty()) done_.notify_all();
        commands.clear();
        if (stoppedByItself_) {
            stoppedByItself_ = false;
            if (stopped) stopped();
        }
        if (quit) return;
    }
}

std::optional<PlayerRunner::Clock::time_point> PlayerRunner::NextWake() const {
    if (!timeline_) return std::nullopt;
    const auto due = timeline_->NextDueMs();
    if (!due) return std::nullopt;
    return runStart_ + std::chrono::milliseconds(*due);
}

std::uint32_t PlayerRunner::CursorTicks() const {
    const std::shared_ptr<const CursorAnchor> anchor = anchor_.load();
    if (!anchor->moving) return anchor->fixed;
    // Everything due up to now has gone out: the sequencer's next elapsed count follows.
    const std::int64_t done =
        std::chrono::floor<std::chrono::milliseconds>(Clock::now() - anchor->passStart).count();
    // done is the whole milliseconds since the pass's first count was due, and next is clamped to
    // firstMs through lastMs + 1. For example, firstMs 500 with 20.4 ms gone gives done 20 and
    // next 521.
    const std::int64_t next =
        std::clamp(anchor->firstMs + done + 1, anchor->firstMs, anchor->lastMs + 1);
    return CursorAtElapsed(next, anchor->msPerTick);
}

void PlayerRunner::PublishCursor() {
    CursorAnchor anchor;
    if (state_.load() == PlayState::kPlaying && timeline_ && timeline_->HasPass()) {
        const Pass& pass = timeline_->CurrentPass();
        anchor.moving = true;
        anchor.passStart = runStart_ + std::chrono::milliseconds(timeline_->PassStartMs());
        anchor.firstMs = pass.firstMs;
        anchor.lastMs = pass.lastMs;
        anchor.msPerTick = pass.msPerTick;
        anchor.passIndex = pass.index;
    } else {
        anchor.fixed = position_;
    }
    // An unchanged anchor is not stored again, sparing an allocation.
    if (anchor == published_) return;
    published_ = anchor;
    anchor_.store(std::make_shared<const CursorAnchor>(anchor));
}

std::int64_t PlayerRunner::MsAt(Clock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - runStart_).count();
}

void PlayerRunner::Send(const std::vector<ScheduledMessage>& messages, Clock::time_point base) {
    // Each deadline is base plus the message's ms: runStart_ for timeline messages, now for those
    // sent outside it with ms 0.
    for (const ScheduledMessage& m : messages)
        if (sink_) sink_(m.message, base + std::chrono::milliseconds(m.ms));
}

void PlayerRunner::RunDue(Clock::time_point now) {
    std::vector<ScheduledMessage> out;
    while (timeline_) {
        const auto due = timeline_->NextDueMs();
        if (!due || runStart_ + std::chrono::milliseconds(*due) > now) return;
        out.clear();
        // Lateness is judged when the message's turn comes, after the sends before it, which
        // may have blocked.
        const std::int64_t dropBefore =
            std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - runStart_ -
                                                         std::chrono::milliseconds(kLateNoteOnMs))
                .count();
        // dropBefore is the ceiling of the run milliseconds minus kLateNoteOnMs (40.2 gives 41),
        // the cutoff handed to Advance. The drop count is taken as a difference so dropped_ totals
        // every run, each with its own timeline.
        const std::uint64_t droppedBefore = timeline_->DroppedNoteOns();
        const RunTimeline::Step step = timeline_->Advance(out, dropBefore);
        dropped_.fetch_add(timeline_->DroppedNoteOns() - droppedBefore);
        Send(out, runStart_);
        if (step != RunTimeline::Step::kPassEnded) continue;
        auto next = source_->PassAfter(timeline_->CurrentPass(), loop_.load(), settings_);
        if (next) {
            timeline_->BeginPass(std::move(*next), *due + 1);
        } else {
            // With no next pass, the run closes at that millisecond and is marked as ended on its
            // own, so Run calls the stop callback. EndRun resets timeline_, which ends the loop.
            EndRun(*due, true);
        }
    }
}

void PlayerRunner::Apply(const Command& command, Clock::time_point now) {
    const PlayState state = state_.load();
    switch (command.kind) {
        case Kind::kToggle:
            if (state == PlayState::kPlaying) {
                Pause(now);
            } else {
                StartRun(now);
            }
            break;
        case Kind::kStop:
            StopRun(now);
            break;
        case Kind::kSeek:
            // The position is kept in every state so the next start uses it. During a hold it is
            // only noted, and the hold's release plays from it.
            position_ = static_cast<std::uint32_t>(command.value);
            if (state != PlayState::kPlaying) break;
            if (holding_) {
                seekWhileHeld_ = true;
            } else {
                Continue(source_->PassFrom(position_, settings_), MsAt(now) + 1);
            }
            break;
        case Kind::kHold:
            Hold(command.value != 0, now);
            break;
        case Kind::kTempo:
            settings_.tempo = static_cast<int>(command.value);
            Retime(now);
            break;
        case Kind::kChannel:
            settings_.channel = static_cast<int>(command.value);
            Retime(now);
            break;
        case Kind::kTable:
            settings_.table = command.table;
            Retime(now);
            break;
        case Kind::kSource:
            Retime(now);
            break;
        case Kind::kKit:
            // Only stored in settings_, which the next StartRun passes to OpenMessages.
            settings_.kit = static_cast<int>(command.value);
            break;
        case Kind::kVolume: {
            settings_.volume = static_cast<int>(command.value);
            std::vector<ScheduledMessage> out;
            // Volume messages are sent at now, outside the timeline, so they go out in any state.
            for (const std::uint32_t m : source_->VolumeMessages(settings_))
                out.push_back({0, 0, m});
            Send(out, now);
            break;
        }
    }
}

void PlayerRunner::StartRun(Clock::time_point now) {
    // Each run counts its milliseconds from its own start with a new timeline, whose note-off
    // period is fixed here.
    runStart_ = now;
    holding_ = false;
    heldPass_.reset();
    timeline_.emplace(source_->NoteOffPeriodMs(settings_));
    std::vector<ScheduledMessage> out;
    timeline_->Open(source_->OpenMessages(settings_), out);
    Send(out, runStart_);
    state_.store(PlayState::kPlaying);
    Continue(source_->PassFrom(position_, settings_), 0);
}

void PlayerRunner::Continue(std::optional<Pass> pass, std::int64_t atMs) {
    if (!pass) {
        // Nothing (left) to play: the run ends as Stop ends it.
        EndRun(std::max<std::int64_t>(0, atMs - 1), true);
        return;
    }
    timeline_->BeginPass(std::move(*pass), atMs);
}

void PlayerRunner::Pause(Clock::time_point now) {
    const std::int64_t nowMs = MsAt(now);
    if (timeline_->HasPass()) {
        const Pass& pass = timeline_->CurrentPass();
        // The cursor keeps the tick of the next elapsed count, so playing resumes from there.
        position_ = CursorAtElapsed(timeline_->NextElapsed(nowMs), pass.msPerTick);
    }
    std::vector<ScheduledMessage> out;
    timeline_->Release(nowMs, out);
    Send(out, runStart_);
    timeline_.reset();
    holding_ = false;
    heldPass_.reset();
    state_.store(PlayState::kPaused);
}

void PlayerRunner::StopRun(Clock::time_point now) {
    // With a run open, it closes through EndRun. When paused or already stopped, the closing
    // messages go straight out at now.
    if (timeline_) {
        EndRun(MsAt(now), false);
        return;
    }
    std::vector<ScheduledMessage> out;
    for (const std::uint32_t m : source_->CloseMessages(settings_)) out.push_back({0, 0, m});
    Send(out, now);
    state_.store(PlayState::kStopped);
    position_ = 0;
}

void PlayerRunner::EndRun(std::int64_t atMs, bool byItself) {
    std::vector<ScheduledMessage> out;
    timeline_->Close(source_->CloseMessages(settings_), atMs, out);
    Send(out, runStart_);
    timeline_.reset();
    holding_ = false;
    heldPass_.reset();
    state_.store(PlayState::kStopped);
    position_ = 0;
    // OR-ed so a Stop applied later in the same round does not clear an unreported end on its own.
    stoppedByItself_ = stoppedByItself_ || byItself;
}

void PlayerRunner::Retime(Clock::time_point now) {
    if (state_.load() != PlayState::kPlaying) return;
    // During a hold the held pass is retimed instead, and heldElapsed_ moves to its first count so
    // the release follows the new timing.
    if (holding_) {
        if (!heldPass_) return;
        auto retimed = source_->Retime(*heldPass_, heldElapsed_, settings_);
        if (retimed) {
            heldElapsed_ = retimed->firstMs;
            heldPass_ = std::move(retimed);
        }
        return;
    }
    if (!timeline_->HasPass()) return;
    const std::int64_t nowMs = MsAt(now);
    auto retimed =
        source_->Retime(timeline_->CurrentPass(), timeline_->NextElapsed(nowMs), settings_);
    // A source that answers nothing leaves the current pass playing as it was.
    if (retimed) timeline_->BeginPass(std::move(*retimed), nowMs + 1);
}

void PlayerRunner::Hold(bool hold, Clock::time_point now) {
    if (state_.load() != PlayState::kPlaying || hold == holding_) return;
    const std::int64_t nowMs = MsAt(now);
    if (hold) {
        if (!timeline_->HasPass()) return;
        heldPass_ = timeline_->CurrentPass();
        heldElapsed_ = timeline_->NextElapsed(nowMs);
        position_ = CursorAtElapsed(heldElapsed_, heldPass_->msPerTick);
        timeline_->DropPass();
        holding_ = true;
        seekWhileHeld_ = false;
        return;
    }
    holding_ = false;
    std::optional<Pass> rest;
    // A seek during the hold wins and playing goes on from position_. Otherwise the held pass
    // resumes from heldElapsed_, and having neither ends the run through Continue.
    if (seekWhileHeld_) {
        rest = source_->PassFrom(position_, settings_);
    } else if (heldPass_) {
        rest = TrimPass(*heldPass_, heldElapsed_);
    }
    heldPass_.reset();
    Continue(std::move(rest), nowMs + 1);
}

}  // namespace veldo
