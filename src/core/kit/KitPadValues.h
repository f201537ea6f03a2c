#pragma once
// A pad's values as the kit editor shows and the JSON form carries them, the conversions to and
// from the stored form, and the range tests every writer of a kit runs before it stores values.

#include <string_view>

#include "common/Status.h"
#include "kit/Kit.h"

namespace veldo {

struct KitPadValues {
    int voice = 1;      // voice ID, 1 to 1120
    int volume = 0;     // 0 to 32
    int pan = 0;        // -8 to 8
    int reverb = 0;     // 0 to 32
    int pitch = 0;      // -8 to 8
    int decay = 0;      // -5 to 0
    int repeat = 0;     // 0 to 2
    int exclusive = 0;  // 0 to 2

    bool operator==(const KitPadValues&) const = default;
};

inline constexpr int kMaxVoiceId = 1120;
inline constexpr int kMaxKitVolume = 32;

// The shown form of a stored pad. Stored bytes are taken as they are, so a pad read from a
// foreign file may show values outside the ranges.
KitPadValues ShownValues(const KitPad& pad);

// The stored form of shown values; the values must have passed CheckKitPadValues.
KitPad StoredPad(const KitPadValues& values);

// The first range the values break, tested in the editor's order: voice ID, volume, pan,
// reverb, pitch, decay, then repeat and exclusive under one message.
Status CheckKitPadValues(const KitPadValues& values);

// The kit volume's range (0 to 32).
Status CheckKitVolume(int volume);

// The kit name rule for Save As; the caller passes the name with white space trimmed.
Status CheckKitName(std::string_view name);

}  // namespace veldo
