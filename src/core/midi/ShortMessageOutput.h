#pragma once
// A place the players' and auditions' channel messages can go instead of the module's MIDI
// output: the built-in drum synth stands behind it in the programs, a recorder in tests.

#include <cstdint>

namespace veldo {

class ShortMessageOutput {
public:
    virtual ~ShortMessageOutput() = default;
    // One channel message packed as status | data1 << 8 | data2 << 16. Called from the players'
    // threads and the UI thread; it must not block for long.
    virtual void SendShort(std::uint32_t packed) = 0;
};

}  // namespace veldo
