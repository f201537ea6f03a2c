#pragma once
// A kit in memory: per pad trigger the voice and its sound settings, in the stored form the
// file and the module use, plus the kit's name and overall volume.

#include <cstdint>
#include <string>
#include <vector>

namespace veldo {

// One pad's values as the file stores them (the editor shows them shifted, see KitPadValues).
struct KitPad {
    std::uint16_t voice = 0;     // voice ID - 1
    std::uint8_t volume = 0;     // as shown
    std::uint8_t pan = 8;        // shown + 8
    std::uint8_t reverb = 0;     // as shown
    std::uint8_t pitch = 8;      // shown + 8
    std::uint8_t decay = 5;      // shown + 5
    std::uint8_t repeat = 0;     // as shown (0 is ON)
    std::uint8_t exclusive = 0;  // as shown (0 off, 1 and 2 the groups)

    bool operator==(const KitPad&) const = default;
};

struct Kit {
    std::string name;           // at most 8 characters reach the file
    std::uint16_t volume = 28;  // kit volume, 0 to 32 in every kit the editor makes
    std::vector<KitPad> pads;   // one per pad trigger, in trigger order
    std::string path;           // the file the kit was last read from

    bool operator==(const Kit&) const = default;
};

// The kit the editor starts with and returns to on New: 15 pads, kit volume 28, no name.
Kit DefaultKit();

}  // namespace veldo
