// What the built-in drum synth makes of each channel message: drums whatever the channel, pads
// that ring out past their note-off, controller 11 as the level, and the players' closing
// messages.
#include <gtest/gtest.h>

#include "player/Schedule.h"
#include "synth/DrumMessages.h"

namespace veldo {
namespace {

struct Case {
    const char* what;
    std::uint32_t message;
    DrumEvent expected;
};

TEST(DrumMessages, EachMessageActsAsOnTheModule) {
    const Case cases[] = {
        {"note-on, channel 10", ShortMessage(0x99, 38, 100), {DrumAction::kStrike, 38, 100}},
        {"note-on, channel 1", ShortMessage(0x90, 42, 64), {DrumAction::kStrike, 42, 64}},
        {"note-on, channel 16", ShortMessage(0x9F, 36, 1), {DrumAction::kStrike, 36, 1}},
        {"velocity 0 is a note-off", ShortMessage(0x99, 38, 0), {}},
        {"note-off", ShortMessage(0x89, 38, 64), {}},
        {"volume", ShortMessage(0xB9, 11, 90), {DrumAction::kLevel, 0, 90}},
        {"volume on channel 3", ShortMessage(0xB2, 11, 0), {DrumAction::kLevel, 0, 0}},
        {"all notes off", ShortMessage(0xB9, 123, 0), {DrumAction::kAllNotesOff}},
        {"all sound off", ShortMessage(0xB9, 120, 0), {DrumAction::kAllNotesOff}},
        {"reset all controllers", ShortMessage(0xB9, 121, 0), {DrumAction::kResetControllers}},
        {"main volume is not the module's", ShortMessage(0xB9, 7, 20), {}},
        {"program change: one drum kit", ShortMessage(0xC9, 5), {}},
        {"pitch bend", ShortMessage(0xE9, 0, 64), {}},
        // Data bytes of 128 and more: the one clamp of every path (DataByte), not a mask.
        {"velocity 128", ShortMessage(0x99, 38, 128), {DrumAction::kStrike, 38, 127}},
        {"velocity 200", ShortMessage(0x99, 38, 200), {DrumAction::kStrike, 38, 127}},
        {"note 140", ShortMessage(0x99, 140, 100), {DrumAction::kStrike, 127, 100}},
        {"controller 139 is not volume", ShortMessage(0xB9, 139, 90), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DrumEventOf(c.message), c.expected) << c.what;
}

}  // namespace
}  // namespace veldo
