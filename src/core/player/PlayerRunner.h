#pragma once
// The player's own thread. It sends each message of a run at its absolute deadline on the
// steady clock (the run's start + the message's millisecond), sleeping until then, so lateness
// never adds up however long it plays; what to send comes from a PassSource, one pass at a
// time.
//
// The transport (play/pause, stop, seek, hold, loop, tempo, volume, ...) may be called from any
// thread; each call is carried out on the runner's thread in the order of the calls, and the
// getters answer at once. Every message goes to the sink from the runner's thread, so the sink
// needs no lock of its own.
//
// States: Stopped -> Playing (TogglePlay), Playing -> Paused (TogglePlay), Paused -> Playing
// (TogglePlay), any -> Stopped (Stop, or the end of a pass without loop). Starting and resuming
// send the source's opening messages and play from the cursor.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "player/PassSource.h"
#include "player/RunTimeline.h"
#include "player/ThreadPriority.h"

namespace veldo {

enum class PlayState : std::uint8_t { kStopped, kPlaying, kPaused };

struct PlayerOptions {
    // The SCHED_FIFO priority asked for; 0 asks for none.
    int realtimePriority = 20;
    // Asked when the system refuses it to the thread itself; unset: the thread plays without.
    RealtimeBroker broker{};
};

class PlayerRunner {
public:
    using Clock = std::chrono::steady_clock;
    // One MIDI short message, packed as status | data1 << 8 | data2 << 16.
    using Sink = std::function<void(std::uint32_t packed)>;
    // The same, with the deadline the message was due at (tests and measurements).
    using TimedSink = std::function<void(std::uint32_t packed, Clock::time_point due)>;

    PlayerRunner(Sink sink, std::shared_ptr<PassSource> source, PlaySettings settings = {},
                 PlayerOptions options = {});
    PlayerRunner(TimedSink sink, std::shared_ptr<PassSource> source, PlaySettings settings = {},
                 PlayerOptions options = {});
    // Stops a run that is playing or paused (sending the closing messages), then ends the
    // thread.
    ~PlayerRunner();
    PlayerRunner(const PlayerRunner&) = delete;
    PlayerRunner& operator=(const PlayerRunner&) = delete;

    // Stopped or Paused: opens a run and plays from the cursor (a source with nothing to play
    // closes it at once and stops). Playing: pauses; the notes that sound are released and the
    // cursor holds the position.
    void TogglePlay();
    // Releases the notes that sound, sends the closing messages (also when stopped) and puts the
    // cursor at 0.
    void Stop();
    // Puts the cursor at `tick`; while playing, playing goes on from there at once.
    void Seek(std::uint32_t tick);
    // While held (a drag of the position slider) the sequencer stands still; the note-offs go on.
    // A seek during the hold is where playing goes on when it ends.
    void SetHold(bool hold);
    // Read at the end of each pass.
    void SetLoop(bool loop);
    // 20 to 255. While playing it takes effect at once: the cursor stays on its tick and the
    // rest of the pass follows the new tempo. The note-off period is set when a run starts.
    void SetTempo(int tempo);
    // 0 to 127; the source's volume messages go out at once.
    void SetVolume(int volume);
    // While playing, the rest of the pass uses the new channel or table at once.
    void SetChannel(int channel);
    void SetNoteTable(const NoteTable& table);
    // Sent when the next run opens.
    void SetKit(int kit);
    // The source's content changed (an edit of the section that plays): while playing, the rest
    // of the pass is taken from it at once (PassSource::Retime).
    void SourceChanged();
    // Called on the runner's thread when playing stops on its own (the end of a pass without
    // loop, or nothing to play); it must not wait for the runner (no Sync).
    void SetOnStopped(std::function<void()> callback);

    PlayState State() const { return state_.load(); }
    bool Loop() const { return loop_.load(); }
    int Tempo() const { return tempo_.load(); }
    int Volume() const { return volume_.load(); }
    // Where playing is, in ticks of the section (what the editor draws): worked out from the
    // clock when asked, so the runner need not wake to move it.
    std::uint32_t CursorTicks() const;
    // The index of the pass playing (a song's step).
    int PassIndex() const { return anchor_.load()->passIndex; }
    // The note-ons dropped because they were more than kLateNoteOnMs late when their turn
    // came, over every run so far.
    std::uint64_t DroppedNoteOns() const { return dropped_.load(); }
    // Whether the system (or the broker) granted real-time priority.
    bool Realtime() const { return realtime_.load(); }
    // The runner thread's kernel id (measurements).
    long ThreadId() const { return threadId_.load(); }

    // Waits until every call made before has been carried out. Not from the stop callback.
    void Sync();

private:
    enum class Kind {
        kToggle,
        kStop,
        kSeek,
        kHold,
        kTempo,
        kVolume,
        kChannel,
        kKit,
        kTable,
        kSource
    };
    // What the cursor is worked out from: a fixed tick, or the pass playing and when its first
    // elapsed count was due.
    struct CursorAnchor {
        bool moving = false;
        std::uint32_t fixed = 0;
        Clock::time_point passStart{};
        std::int64_t firstMs = 0;
        std::int64_t lastMs = 0;
        double msPerTick = 1;
        int passIndex = 0;

        bool operator==(const CursorAnchor&) const = default;
    };
    struct Command {
        Kind kind;
        std::int64_t value = 0;
        NoteTable table{};
    };

    void Post(Command command);
    void Run();
    std::optional<Clock::time_point> NextWake() const;
    std::int64_t MsAt(Clock::time_point now) const;
    void RunDue(Clock::time_point now);
    void Apply(const Command& command, Clock::time_point now);
    void StartRun(Clock::time_point now);
    void Pause(Clock::time_point now);
    void StopRun(Clock::time_point now);
    void EndRun(std::int64_t atMs, bool byItself);
    void Retime(Clock::time_point now);
    void Hold(bool hold, Clock::time_point now);
    void Continue(std::optional<Pass> pass, std::int64_t atMs);
    void PublishCursor();
    void Send(const std::vector<ScheduledMessage>& messages, Clock::time_point base);

    const TimedSink sink_;
    const std::shared_ptr<PassSource> source_;
    const PlayerOptions options_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<Command> commands_;
    std::uint64_t posted_ = 0;
    std::uint64_t executed_ = 0;
    bool started_ = false;
    bool quit_ = false;
    std::function<void()> onStopped_;

    std::atomic<PlayState> state_{PlayState::kStopped};
    std::atomic<bool> loop_{false};
    std::atomic<int> tempo_;
    std::atomic<int> volume_;
    std::atomic<std::shared_ptr<const CursorAnchor>> anchor_;
    std::atomic<bool> realtime_{false};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<long> threadId_{0};

    // The runner thread's own.
    PlaySettings settings_;
    std::optional<RunTimeline> timeline_;
    Clock::time_point runStart_{};
    // The cursor while it stands still (stopped, paused, held), and where playing starts.
    std::uint32_t position_ = 0;
    CursorAnchor published_;
    bool holding_ = false;
    bool seekWhileHeld_ = false;
    std::optional<Pass> heldPass_;
    std::int64_t heldElapsed_ = 0;
    bool stoppedByItself_ = false;

    std::thread thread_;
};

}  // namespace veldo
