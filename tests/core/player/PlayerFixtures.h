#pragma once
// Sections and settings for the player's tests: notes given as (pad, tick, velocity) in the
// order they are added, and a note table that gives pad i the note 36 + i.

#include <memory>
#include <vector>

#include "player/PlaySection.h"
#include "player/Schedule.h"

namespace veldo::test {

struct PadNote {
    int pad;
    std::uint32_t tick;
    int velocity = 100;
};

inline PlaySection MakeSection(const std::vector<PadNote>& notes) {
    CPatternSection section;
    for (const PadNote& n : notes)
        section.Add(n.pad, static_cast<std::int32_t>(n.tick / 192),
                    std::make_shared<CNote>(n.tick, static_cast<std::uint8_t>(n.velocity)));
    return SnapshotSection(section);
}

inline PlaySettings MakeSettings(int tempo) {
    PlaySettings settings;
    settings.tempo = tempo;
    for (std::size_t i = 0; i < settings.table.size(); ++i)
        settings.table[i] = static_cast<std::uint8_t>(36 + i);
    return settings;
}

// The note-on of pad `pad` on channel 10 with the table above.
constexpr std::uint32_t NoteOn10(int pad, int velocity) {
    return ShortMessage(0x99, static_cast<std::uint8_t>(36 + pad),
                        static_cast<std::uint8_t>(velocity));
}

inline constexpr std::uint32_t kVolume127 = 0x7F0BB9;  // B9 0B 7F
inline constexpr std::uint32_t kProgram0Ch10 = 0x0000C9;
inline constexpr std::uint32_t kAllNotesOff = 0x007BB9;
inline constexpr std::uint32_t kResetControllers = 0x0079B9;
inline constexpr std::uint32_t kProgram0 = 0x0000C9;

inline std::vector<std::uint32_t> MessagesOf(const std::vector<ScheduledMessage>& run) {
    std::vector<std::uint32_t> out;
    for (const auto& m : run) out.push_back(m.message);
    return out;
}

}  // namespace veldo::test
