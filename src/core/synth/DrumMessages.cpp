/*
 * Turns one packed channel message into the single drum action the synth takes, reading the status
 * byte and both data bytes; anything it does not handle comes back as kNone.
 */
#include "synth/DrumMessages.h"

#include "player/Schedule.h"

namespace veldo {

DrumEvent DrumEventOf(std::uint32_t packed) {
    const unsigned status = packed & 0xFFu;
    // Data bytes of 128 and more are taken as the MIDI port and the MIDI file take them.
    const int data1 = DataByte(static_cast<int>((packed >> 8) & 0xFFu));
    const int data2 = DataByte(static_cast<int>((packed >> 16) & 0xFFu));
    // The low four bits (the channel) are masked off, so a note on any channel strikes a drum:
    // 0x95 is handled as 0x90.
    switch (status & 0xF0u) {
        case 0x90u:
            if (data2 == 0) return {};
            return {DrumAction::kStrike, data1, data2};
        case 0xB0u:
            switch (data1) {
                case kControllerExpression:
                    return {DrumAction::kLevel, 0, data2};
                case kControllerAllSoundOff:
                case kControllerAllNotesOff:
                    return {DrumAction::kAllNotesOff};
                case kControllerResetAll:
                    return {DrumAction::kResetControllers};
                default:
                    return {};
            }
        default:
            return {};
    }
}

}  // namespace veldo
