/*
 * Converts between a pad's stored bytes and the values the editor shows by fixed offsets, and
 * tests shown values against their ranges before StoredPad turns them back into bytes.
 */
#include "kit/KitPadValues.h"

#include <cstdint>

#include "common/Messages.h"
#include "common/Text.h"

namespace veldo {

namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

KitPadValues ShownValues(const KitPad& pad) {
    KitPadValues v;
    // Stored fields count from zero: voice 0 shows as 1, a pan or pitch byte of 3 shows as -5, and
    // a decay byte of 5 shows as 0. The unsigned bytes are promoted to int, so the subtraction can
    // go negative.
    v.voice = pad.voice + 1;
    v.volume = pad.volume;
    v.pan = pad.pan - 8;
    v.reverb = pad.reverb;
    v.pitch = pad.pitch - 8;
    v.decay = pad.decay - 5;
    v.repeat = pad.repeat;
    v.exclusive = pad.exclusive;
    return v;
}

KitPad StoredPad(const KitPadValues& values) {
    KitPad pad;
    // The inverse of ShownValues: pan -3 is stored as 5, decay -5 as 0, and voice 1120 as 1119.
    pad.voice = static_cast<std::uint16_t>(values.voice - 1);
    pad.volume = static_cast<std::uint8_t>(values.volume);
    pad.pan = static_cast<std::uint8_t>(values.pan + 8);
    pad.reverb = static_cast<std::uint8_t>(values.reverb);
    pad.pitch = static_cast<std::uint8_t>(values.pitch + 8);
    pad.decay = static_cast<std::uint8_t>(values.decay + 5);
    pad.repeat = static_cast<std::uint8_t>(values.repeat);
    pad.exclusive = static_cast<std::uint8_t>(values.exclusive);
    return pad;
}

Status CheckKitPadValues(const KitPadValues& v) {
    // Only the first failing range is reported, so a pad with both a bad voice ID and a bad pan
    // gives just the voice message.
    if (!InRange(v.voice, 1, kMaxVoiceId)) return Status::Fail(std::string(msg::kKitVoiceRange));
    if (!InRange(v.volume, 0, 32)) return Status::Fail(std::string(msg::kKitVolumeRange));
    if (!InRange(v.pan, -8, 8)) return Status::Fail(std::string(msg::kKitPanRange));
    if (!InRange(v.reverb, 0, 32)) return Status::Fail(std::string(msg::kKitReverbRange));
    if (!InRange(v.pitch, -8, 8)) return Status::Fail(std::string(msg::kKitPitchRange));
    if (!InRange(v.decay, -5, 0)) return Status::Fail(std::string(msg::kKitDecayRange));
    // One test covers both button-set values.
    if (!InRange(v.repeat, 0, 2) || !InRange(v.exclusive, 0, 2))
        return Status::Fail(std::string(msg::kKitRepeatRange));
    return Status::Ok();
}

Status CheckKitVolume(int volume) {
    if (!InRange(volume, 0, kMaxKitVolume))
        return Status::Fail(std::string(msg::kKitKitVolumeRange));
    return Status::Ok();
}

Status CheckKitName(std::string_view name) {
    if (!IsValidName(name)) return Status::Fail(std::string(msg::kKitName));
    return Status::Ok();
}

}  // namespace veldo
