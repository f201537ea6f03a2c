#pragma once
// The texts of the Song page's step list and of its step fields, for a step's two words.

#include <cstddef>
#include <string>

#include "song/SongStep.h"

namespace veldo {

// One row of the step list: "No", "Pattern Number", "Fill Insert Time".
struct StepRow {
    std::string number;
    std::string pattern;
    std::string fill;
};

// Row `index` (0-based) of the list.
StepRow StepRowTexts(std::size_t index, const SongStep& step);
// "Ptn%.3d  ->  Main A", or "... Main B" when the step plays the B sections.
std::string StepPatternText(const SongStep& step);
// "Insert A Fill at the time of ticks: %.3d:%.3d" (B likewise) for a fill, a single space
// for none.
std::string StepFillText(const SongStep& step);

// What the fields show for a clicked row: the pattern number, and the fill time as
// "%.3d:%.3d" or a single space for none.
std::string PatternFieldText(const SongStep& step);
std::string FillFieldText(const SongStep& step);

// What choosing a kind does to the fill time field.
struct FillField {
    std::string text;
    bool enabled = false;
};
FillField FillFieldForKind(StepKind kind);

}  // namespace veldo
