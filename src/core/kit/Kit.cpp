#include "kit/Kit.h"

#include <array>

#include "common/Pads.h"

namespace veldo {

namespace {

// Pan, reverb and exclusive group of the default kit, shown form, in trigger order.
struct DefaultPad {
    int pan;
    int reverb;
    int exclusive;
};

constexpr std::array<DefaultPad, kPadCount> kDefaultPads = {{
    {-2, 8, 0},  // Pad 1
    {0, 6, 0},   // Pad 2
    {0, 8, 0},   // Pad 3
    {0, 8, 0},   // Pad 4
    {-1, 8, 0},  // Pad 5
    {-1, 8, 0},  // Pad 6
    {1, 8, 0},   // Pad 7 HH CL
    {2, 8, 1},   // Pad 8 HH OP
    {3, 8, 0},   // Pad 9
    {3, 8, 0},   // Pad 9 R
    {3, 8, 0},   // Pad 10
    {3, 8, 0},   // Pad 10 R
    {2, 8, 0},   // Pad 11 PDL
    {2, 8, 1},   // Pad 12 PDL
    {2, 8, 1},   // Pad 12 SPL
}};

}  // namespace

Kit DefaultKit() {
    Kit kit;
    kit.volume = 28;
    kit.pads.reserve(kPadCount);
    for (const DefaultPad& d : kDefaultPads) {
        KitPad pad;
        pad.voice = 0;  // voice ID 1
        pad.volume = 28;
        pad.pan = static_cast<std::uint8_t>(d.pan + 8);
        pad.reverb = static_cast<std::uint8_t>(d.reverb);
        pad.pitch = 8;  // pitch 0
        pad.decay = 5;  // decay 0
        pad.repeat = 0;
        pad.exclusive = static_cast<std::uint8_t>(d.exclusive);
        kit.pads.push_back(pad);
    }
    return kit;
}

}  // namespace veldo
