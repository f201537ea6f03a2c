#pragma once
// The checks a step passes before it enters the song, for the Song page's Add and Modify and
// for anything else that builds songs from typed fields. Each failure is one message for the
// user; on success the answer is the step's two words.

#include <cstddef>
#include <string>

#include "common/Status.h"
#include "song/SongStep.h"

namespace veldo {

enum class StepEdit { kAdd, kModify };

struct StepInput {
    StepEdit edit = StepEdit::kAdd;
    // Steps the song holds now (adding is refused at kSongMaxSteps).
    std::size_t stepCount = 0;
    // The "Pattern No" field as typed.
    std::string patternText;
    StepKind kind = StepKind::kMainA;
    // The "Fill Insert Time" field as typed ("bbb:ttt"); only the "/ Fill" kinds read it.
    std::string fillText;
    // The folder for playing songs, ending in '/'. Adding needs the pattern file there.
    std::string playFolder;
    // False where a song is built away from its patterns (the command line's build): the
    // pattern file is then not looked for.
    bool requirePatternFile = true;
};

struct StepCheckResult {
    Status status;  // Ok, or the message to show
    SongStep step;  // the step to store, when status is Ok
};

// Both fields are trimmed first: the page shows a blank field as a single space.
StepCheckResult CheckStep(const StepInput& in);

}  // namespace veldo
