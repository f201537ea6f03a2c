#pragma once
// What the editor holds beside the notes and the pattern file carries: the section lengths,
// the name, the kit and the tempo. Note counts are not kept here: they are counted from the
// tracks (CPatternSection::CountPadNotes), so they can never disagree with the notes.

#include <array>
#include <cstdint>
#include <string>

namespace veldo {

// The kit number. The module has kits 1 to 100, but a pattern file keeps kit - 1 in two bytes
// and a program change carries 0 to 127, so a file may hold a kit the module does not list.
// The one rule for such a kit: every kit is a number 1 to 128, the kits a program change can
// select. A file's kit 101 to 128 is shown, saved and played (program kit - 1) as it stands; a
// file's kit above 128 is taken as 128, shown as 128, saved back as 128 and played as program
// 127. The editor's field takes 1 to 128 as well, so what it shows is always what plays.
inline constexpr int kMinKit = 1;
inline constexpr int kMaxKit = 128;

// `kit` brought into 1 to 128.
constexpr int ClampKit(int kit) {
    return kit < kMinKit ? kMinKit : (kit > kMaxKit ? kMaxKit : kit);
}
// The kit of a pattern file's kit field (kit - 1).
constexpr int KitFromPatternField(int field) { return ClampKit(field + 1); }
// The kit field written for `kit`.
constexpr std::uint16_t PatternKitField(int kit) {
    return static_cast<std::uint16_t>(ClampKit(kit) - 1);
}

struct PatternAttributes {
    static constexpr int kMinLength = 1;
    static constexpr int kMaxLength = 128;

    // Beats per section, Main A, A Fill, Main B, B Fill. The editor accepts any number typed;
    // 1 to 128 is enforced when the pattern is saved.
    std::array<int, 4> length{1, 1, 1, 1};
    // As typed; the writer trims it.
    std::string name;
    // 1 to 128 (ClampKit).
    int kit = kMinKit;
    // Beats per minute, 20 to 255: the program-wide tempo at the time of writing.
    int tempo = 100;
};

}  // namespace veldo
