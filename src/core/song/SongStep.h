#pragma once
// One step of a song: the two 16-bit words the song file and the module keep. The step's kind
// is not stored; it follows from the B bit of the pattern word and from the fill word.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldo {

// The fill word of a step that plays no fill.
inline constexpr std::uint16_t kNoFill = 0xFFFF;

// Pattern numbers name the pattern files Ptn001.ptn to Ptn999.ptn.
inline constexpr int kMinPatternNumber = 1;
inline constexpr int kMaxPatternNumber = 999;

// The six kinds, in the order the Song page's list box offers them (the value is that index).
enum class StepKind : std::uint8_t { kMainA, kAFill, kAInsertFill, kMainB, kBFill, kBInsertFill };
inline constexpr int kStepKindCount = 6;

struct SongStep {
    // (pattern number - 1) * 4, plus 2 when the step plays the B sections.
    std::uint16_t patternWord = 0;
    // kNoFill, 0 (the fill plays from the step start) or the tick at which the fill cuts in.
    std::uint16_t fillWord = kNoFill;

    friend bool operator==(const SongStep&, const SongStep&) = default;
};

// p / 4 + 1.
int PatternNumberOf(const SongStep& step);
// Bit 1 of the pattern word.
bool PlaysB(const SongStep& step);
StepKind KindOf(const SongStep& step);

bool KindPlaysB(StepKind kind);
// "Main A", "A Fill", "A / Fill", "Main B", "B Fill", "B / Fill"; empty for no kind.
std::string_view StepKindName(StepKind kind);
std::optional<StepKind> StepKindFromName(std::string_view name);
std::optional<StepKind> StepKindFromIndex(int index);

// The two words of a step of pattern `patternNumber` (1 to 999). Main kinds store no fill and
// the plain fill kinds store 0 whatever `fillTicks` says; the "/ Fill" kinds store `fillTicks`.
SongStep MakeStep(int patternNumber, StepKind kind, std::uint16_t fillTicks = 0);

// "Ptn%.3d.ptn": the pattern file a step names, looked up in the folder for playing songs.
std::string PatternFileName(int patternNumber);

}  // namespace veldo
