#include "player/SongPlayer.h"

#include "player/PlanPassSource.h"
#include "player/SongSchedule.h"

namespace veldo {

SongPlayer::SongPlayer(SongEditor& editor, UserDialogs& dialogs, PlayerRunner::Sink sink,
                       PlayerOptions options)
    : editor_(editor), dialogs_(dialogs), sink_(std::move(sink)), options_(options) {}

SongPlayer::~SongPlayer() { EndRun(); }

bool SongPlayer::Play(const PlaySettings& settings) {
    if (Playing()) {
        // A pause ends the run; only Stop gives the song back to editing.
        EndRun();
        return false;
    }
    EndRun();
    const Song& song = editor_.CurrentSong();
    if (song.empty()) return false;
    RunPlan plan;
    if (const Status s = BuildSongRunPlan(song, editor_.PlayFolder(), settings, plan); !s) {
        if (!s.message().empty()) dialogs_.ShowMessage(s.message());
        return false;
    }
    editor_.SetEditable(false);
    editor_.SelectOnly(0);
    followed_ = 0;

    ended_.store(false);
    runner_ = std::make_unique<PlayerRunner>(
        sink_, std::make_shared<PlanPassSource>(std::move(plan)), settings, options_);
    runner_->SetLoop(loop_);
    // The runner is destroyed before the player, so the callback never outlives `this`.
    runner_->SetOnStopped([this] {
        ended_.store(true);
        if (onEnded_) onEnded_();
    });
    runner_->TogglePlay();
    // Playing from here on, so that the next Play pauses.
    runner_->Sync();
    return true;
}

void SongPlayer::Stop() {
    EndRun();
    editor_.SetEditable(true);
}

void SongPlayer::SetLoop(bool loop) {
    loop_ = loop;
    if (runner_) runner_->SetLoop(loop);
}

bool SongPlayer::Playing() const {
    return runner_ && !ended_.load() && runner_->State() == PlayState::kPlaying;
}

int SongPlayer::CurrentStep() const { return Playing() ? runner_->PassIndex() : 0; }

bool SongPlayer::Refresh() {
    if (!runner_) return false;
    if (ended_.load()) {
        EndRun();
        editor_.SelectOnly(0);
        editor_.SetEditable(true);
        return true;
    }
    // The list moves when the step changes, not on every redraw: a row the user picked while
    // a step plays stays picked (Delete and Modify act on it).
    if (const int step = runner_->PassIndex(); step != followed_) {
        followed_ = step;
        editor_.SelectOnly(step);
    }
    return false;
}

void SongPlayer::EndRun() {
    // Destroying the runner stops it (releasing what sounds; a song sends no closing messages)
    // and joins its thread.
    runner_.reset();
    ended_.store(false);
}

}  // namespace veldo
