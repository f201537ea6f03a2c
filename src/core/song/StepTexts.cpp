/*
 * Formats a step's two words as the texts of a list row and of the step fields, and gives the fill
 * field's text and enabled state for a chosen kind.
 */
#include "song/StepTexts.h"

#include <cstdio>

#include "common/Text.h"

namespace veldo {

StepRow StepRowTexts(std::size_t index, const SongStep& step) {
    // The "No" column counts from 1, so index 0 shows "1".
    return {std::to_string(index + 1), StepPatternText(step), StepFillText(step)};
}

std::string StepPatternText(const SongStep& step) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "Ptn%.3d  ->  %s", PatternNumberOf(step),
                  PlaysB(step) ? "Main B" : "Main A");
    return buf;
}

std::string StepFillText(const SongStep& step) {
    // No fill shows a single space, not an empty string; CheckStep trims it back to empty.
    if (step.fillWord == kNoFill) return " ";
    return std::string(PlaysB(step) ? "Insert B Fill" : "Insert A Fill") +
           " at the time of ticks: " + BeatTickText(step.fillWord);
}

std::string PatternFieldText(const SongStep& step) { return std::to_string(PatternNumberOf(step)); }

std::string FillFieldText(const SongStep& step) {
    return step.fillWord == kNoFill ? " " : BeatTickText(step.fillWord);
}

FillField FillFieldForKind(StepKind kind) {
    switch (kind) {
        case StepKind::kMainA:
        case StepKind::kMainB:
            // The Main kinds give an empty text, unlike FillFieldText's single space.
            return {"", false};
        case StepKind::kAFill:
        case StepKind::kBFill:
            return {"001:000", false};
        case StepKind::kAInsertFill:
        case StepKind::kBInsertFill:
            return {"001:000", true};
    }
    // This line is reached only for a value outside the six kinds, and gives an empty, disabled
    // field.
    return {};
}

}  // namespace veldo
