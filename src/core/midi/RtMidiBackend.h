#pragma once
// The MIDI backend of the programs: RtMidi over the ALSA sequencer or JACK.
//
// Nothing here throws or prints: when the MIDI system cannot be reached the device lists are
// empty and every open fails. Under JACK each opened port is a JACK client of its own, named
// after the client name given at creation (JACK appends "-01", "-02", ... when that name is
// taken); device names are RtMidi's, "client:port" under JACK, "client:port 128:0" under ALSA.
// The program's own ports are left out of its device lists. A JACK server that goes away
// takes the ports with it: sends then fail, the lists are empty until a server runs again.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Bytes.h"
#include "midi/MidiBackend.h"

namespace veldo {

// The bytes of a packed short message (status | data1 << 8 | data2 << 16), as many as its
// status byte calls for; empty when the low byte is no status byte or starts a SysEx message.
Bytes UnpackShortMessage(std::uint32_t packed);

// "auto", "alsa" or "jack": the names Create takes.
bool IsMidiSystemName(std::string_view api);

class RtMidiBackend : public MidiBackend {
public:
    // `api` is "alsa", "jack" or "auto" (the ALSA sequencer when it can be opened, else JACK);
    // null for any other name. A backend is made even when the chosen system cannot be
    // reached; it keeps trying to reach it whenever devices are listed or opened.
    static std::unique_ptr<RtMidiBackend> Create(std::string_view api, std::string clientName);

    ~RtMidiBackend() override;
    RtMidiBackend(const RtMidiBackend&) = delete;
    RtMidiBackend& operator=(const RtMidiBackend&) = delete;

    // "alsa" or "jack".
    std::string_view SystemName() const;
    // The last complaint of the MIDI system, for diagnostics; empty when there was none.
    std::string LastError() const;

    std::vector<std::string> InputNames() override;
    std::vector<std::string> OutputNames() override;
    // The handler runs on the MIDI system's own thread. RtMidi hands over SysEx messages whole
    // as far as it can join them; callers still assemble. The handler may close its own input
    // (it is never called again); it never opens one or destroys the backend.
    bool OpenInput(unsigned index, InputHandler handler) override;
    void CloseInput() override;
    bool OpenOutput(unsigned index) override;
    void CloseOutput() override;
    bool IsOutputOpen() const override;
    bool SendSysEx(std::span<const std::uint8_t> message) override;
    bool SendShort(std::uint32_t packed) override;

    // Ports other MIDI programs connect to (the simulated module's side). A virtual input
    // takes the place of the input, a virtual output that of the output: SendSysEx and
    // SendShort then go out of it.
    bool OpenVirtualInput(const std::string& portName, InputHandler handler);
    bool OpenVirtualOutput(const std::string& portName);

private:
    struct State;
    explicit RtMidiBackend(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

}  // namespace veldo
