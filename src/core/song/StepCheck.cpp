#include "song/StepCheck.h"

#include "common/FileIo.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "song/FillTime.h"
#include "song/Song.h"

namespace veldo {

namespace {

constexpr int kMaxBeat = 128;

bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

StepCheckResult Refuse(std::string_view message) {
    return {Status::Fail(std::string(message)), SongStep{}};
}

bool IsInsertFill(StepKind kind) {
    return kind == StepKind::kAInsertFill || kind == StepKind::kBInsertFill;
}

}  // namespace

StepCheckResult CheckStep(const StepInput& in) {
    const bool adding = in.edit == StepEdit::kAdd;
    if (adding && in.stepCount >= kSongMaxSteps) return Refuse(msg::kSongTooManySteps);

    const std::string patternText = Trim(in.patternText);
    if (patternText.empty()) return Refuse(msg::kSongPatternNull);
    if (!AllDigits(patternText)) return Refuse(msg::kSongPatternDecimal);
    // Pattern files are numbered from 001 and named with three digits; 0 would also wrap the
    // pattern word. Any other number is no pattern the step could name.
    const int pattern = NumberValue(patternText);
    if (pattern < kMinPatternNumber || pattern > kMaxPatternNumber)
        return Refuse(msg::kSongPatternDecimal);

    // Only the "/ Fill" kinds take their time from the field.
    std::string fillText;
    switch (in.kind) {
        case StepKind::kMainA:
        case StepKind::kMainB:
            fillText = kNoFillText;
            break;
        case StepKind::kAFill:
        case StepKind::kBFill:
            fillText = "001:000";
            break;
        case StepKind::kAInsertFill:
        case StepKind::kBInsertFill:
            fillText = Trim(in.fillText);
            if (fillText.empty()) {
                if (adding) return Refuse(msg::kSongFillNull);
                fillText = kNoFillText;
            }
            break;
    }

    const BeatTickParts time = ParseBeatTick(fillText);
    if (time.error == BeatTickError::kFormat) return Refuse(msg::kSongFillFormat);
    if (time.error == BeatTickError::kNotDigits) return Refuse(msg::kSongFillDecimal);

    const bool insertFill = IsInsertFill(in.kind);
    if (insertFill && time.beat == 0 && time.tick == 0) return Refuse(msg::kSongFillAfterStart);

    // 999 is let through only as the pair 999:999 (no fill): a lone 999 would give a time that
    // is no beat and tick, or one beyond 16 bits.
    const bool noFill = time.beat == kNoFillPart && time.tick == kNoFillPart;
    if (!noFill && time.beat > kMaxBeat) return Refuse(msg::kSongFillBeat);
    if (!noFill && time.tick >= static_cast<int>(kTicksPerBeat)) return Refuse(msg::kSongFillTick);

    const int ticks =
        noFill ? kNoFill : (time.beat - 1) * static_cast<int>(kTicksPerBeat) + time.tick;
    if (insertFill && ticks <= 0) return Refuse(msg::kSongFillAfterStart);

    if (adding && in.requirePatternFile && !PathExists(in.playFolder + PatternFileName(pattern))) {
        return {Status::Fail(std::string(msg::kSongPatternMissing) + PatternFileName(pattern) +
                             std::string(msg::kSongPatternMissingTail)),
                SongStep{}};
    }
    return {Status::Ok(), MakeStep(pattern, in.kind, static_cast<std::uint16_t>(ticks))};
}

}  // namespace veldo
