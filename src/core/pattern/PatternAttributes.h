#pragma once
// What the editor holds beside the notes and the pattern file carries: the section lengths,
// the name, the kit and the tempo. Note counts are not kept here: they are counted from the
// tracks (CPatternSection::CountPadNotes), so they can never disagree with the notes.

#include <array>
#include <string>

namespace veldo {

struct PatternAttributes {
    static constexpr int kMinLength = 1;
    static constexpr int kMaxLength = 128;

    // Beats per section, Main A, A Fill, Main B, B Fill. The editor accepts any number typed;
    // 1 to 128 is enforced when the pattern is saved.
    std::array<int, 4> length{1, 1, 1, 1};
    // As typed; the writer trims it.
    std::string name;
    // 1 to 100.
    int kit = 1;
    // Beats per minute, 20 to 255: the program-wide tempo at the time of writing.
    int tempo = 100;
};

}  // namespace veldo
