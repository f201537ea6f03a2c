/*
 * Maps between a step's two stored words and what the Song page shows. The pattern number and the
 * B bit come from patternWord, and the kind comes from the B bit together with fillWord. MakeStep
 * runs the mapping the other way. The kind names are kept in list box order, so a StepKind's value
 * is also its index into kKindNames.
 */
#include "song/SongStep.h"

#include <array>
#include <cstdio>

namespace veldo {

namespace {
constexpr std::array<std::string_view, kStepKindCount> kKindNames = {
    "Main A", "A Fill", "A / Fill", "Main B", "B Fill", "B / Fill"};
}  // namespace

// For example, patternWord 10 gives 10 / 4 + 1 = 3. Bit 1 is set, so the step plays B; integer
// division drops both low bits.
int PatternNumberOf(const SongStep& step) { return step.patternWord / 4 + 1; }

bool PlaysB(const SongStep& step) { return (step.patternWord & 0x2) != 0; }

StepKind KindOf(const SongStep& step) {
    const bool b = PlaysB(step);
    // kNoFill is tested first. Then 0 means a plain fill, and any other value is an insert-fill
    // tick.
    if (step.fillWord == kNoFill) return b ? StepKind::kMainB : StepKind::kMainA;
    if (step.fillWord == 0) return b ? StepKind::kBFill : StepKind::kAFill;
    return b ? StepKind::kBInsertFill : StepKind::kAInsertFill;
}

// This relies on the enum order: the three B kinds are values 3 to 5.
bool KindPlaysB(StepKind kind) { return static_cast<int>(kind) >= 3; }

std::string_view StepKindName(StepKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    // A value outside the six kinds gives an empty view instead of reading past the array.
    return index < kKindNames.size() ? kKindNames[index] : std::string_view{};
}

std::optional<StepKind> StepKindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (kKindNames[i] == name) return static_cast<StepKind>(i);
    return std::nullopt;
}

std::optional<StepKind> StepKindFromIndex(int index) {
    if (index < 0 || index >= kStepKindCount) return std::nullopt;
    return static_cast<StepKind>(index);
}

SongStep MakeStep(int patternNumber, StepKind kind, std::uint16_t fillTicks) {
    SongStep step;
    // For example, pattern 3 as B Fill gives (3 - 1) * 4 + 2 = 10 with fill 0. PatternNumberOf and
    // KindOf read back 3 and B Fill.
    step.patternWord =
        static_cast<std::uint16_t>((patternNumber - 1) * 4 + (KindPlaysB(kind) ? 2 : 0));
    switch (kind) {
        case StepKind::kMainA:
        case StepKind::kMainB:
            step.fillWord = kNoFill;
            break;
        case StepKind::kAFill:
        case StepKind::kBFill:
            step.fillWord = 0;
            break;
        case StepKind::kAInsertFill:
        case StepKind::kBInsertFill:
            step.fillWord = fillTicks;
            break;
    }
    return step;
}

std::string PatternFileName(int patternNumber) {
    char buf[32];
    // %.3d pads to at least three digits, so 7 gives "Ptn007.ptn".
    std::snprintf(buf, sizeof buf, "Ptn%.3d.ptn", patternNumber);
    return buf;
}

}  // namespace veldo
