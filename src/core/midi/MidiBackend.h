#pragma once
// What the program needs of a MIDI system: named devices per direction, an input that delivers
// bytes as they arrive, a blocking send of one SysEx message and a send of one short message.
// RtMidi (ALSA sequencer or JACK) stands behind it in the programs; an in-process loopback wired
// to the simulated module stands behind it in tests and in the demo mode.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldo {

class MidiBackend {
public:
    // Receives each chunk of input bytes, on the MIDI system's own thread (under JACK its
    // real-time thread): it must copy the bytes and return at once, never block.
    using InputHandler = std::function<void(std::span<const std::uint8_t>)>;

    virtual ~MidiBackend() = default;

    virtual std::vector<std::string> InputNames() = 0;
    virtual std::vector<std::string> OutputNames() = 0;

    // Opens input `index` and starts delivering to `handler`; false when it cannot be opened.
    virtual bool OpenInput(unsigned index, InputHandler handler) = 0;
    // Stops the input. Once it returns the handler is never called again.
    virtual void CloseInput() = 0;

    virtual bool OpenOutput(unsigned index) = 0;
    virtual void CloseOutput() = 0;
    virtual bool IsOutputOpen() const = 0;

    // Sends one complete SysEx message (0xF0 ... 0xF7); returns once it is on its way.
    virtual bool SendSysEx(std::span<const std::uint8_t> message) = 0;
    // Sends one channel message packed as status | data1 << 8 | data2 << 16.
    virtual bool SendShort(std::uint32_t packed) = 0;
};

}  // namespace veldo
