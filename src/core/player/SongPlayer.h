#pragma once
// The Song page's player: Play, Stop and Loop Mode over the editor's song. A start checks and
// reads every pattern file the song names, builds the whole run (SongSchedule) and plays it on
// a PlayerRunner of its own, one pass per step; with loop on the first step follows the last
// without a gap. Play while playing pauses, which ends the run: the next Play starts anew from
// the first step, and the song stays locked against Add and Modify until Stop.
//
// All calls come from the page's (UI) thread. The runner ends a run on its own thread; the page
// learns it through the ended callback and then calls Refresh on its own thread.

#include <atomic>
#include <functional>
#include <memory>

#include "common/UserDialogs.h"
#include "player/PlayerRunner.h"
#include "song/SongEditor.h"

namespace veldo {

class SongPlayer {
public:
    // `sink` sends each short message to the output port (the page reopens the configured
    // output before it calls Play).
    SongPlayer(SongEditor& editor, UserDialogs& dialogs, PlayerRunner::Sink sink,
               PlayerOptions options = {});
    // Ends a run that plays.
    ~SongPlayer();
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    // Stopped: starts the song from its first step at the settings' tempo and channel, with
    // their note table; answers whether it started. A song without steps does not start; one
    // whose pattern files are missing or not patterns does not either, after the message.
    // Starting makes the song not editable and selects the first row.
    // Playing: pauses (answers false); the song stays not editable.
    bool Play(const PlaySettings& settings);
    // Ends the run, if any, and makes the song editable again.
    void Stop();
    // Read at the end of each step.
    void SetLoop(bool loop);
    bool Loop() const { return loop_; }

    bool Playing() const;
    // The step playing (the list shows it selected); 0 when nothing plays.
    int CurrentStep() const;

    // From the page's thread, after the ended callback and on the page's redraw timer: moves
    // the editor's selection to the step playing when that step changed; once a run has ended by
    // itself (the last step without loop), selects the first row and makes the song editable, as
    // Stop does. True when the run ended.
    bool Refresh();
    // Called on the runner's thread when a run ends by itself; it must not call back into the
    // player (post to the page's thread instead).
    void SetOnEnded(std::function<void()> callback) { onEnded_ = std::move(callback); }

private:
    void EndRun();

    SongEditor& editor_;
    UserDialogs& dialogs_;
    const PlayerRunner::Sink sink_;
    const PlayerOptions options_;
    bool loop_ = false;
    std::unique_ptr<PlayerRunner> runner_;
    std::atomic<bool> ended_{false};
    std::function<void()> onEnded_;
    int followed_ = -1;  // the step the list last moved to
};

}  // namespace veldo
