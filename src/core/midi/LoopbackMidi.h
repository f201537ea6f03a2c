#pragma once
// An in-process MIDI cable between the program and a peer (the simulated module in tests and
// in the demo mode). The program sees an ordinary MIDI backend with one input and one output
// device; the peer is called with what the program sends and sends back with SendToProgram.
// Each direction delivers in order on a thread of its own, never on the sender's thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "midi/MidiBackend.h"
#include "midi/MidiDeliveryLane.h"

namespace veldo {

// The program side is this object seen as a MidiBackend (reached through ProgramSide()).
class LoopbackMidi : private MidiBackend {
public:
    explicit LoopbackMidi(std::string deviceName);
    // Joins the delivery threads; what is still queued is dropped. Not to be called from a
    // handler.
    ~LoopbackMidi() override;
    LoopbackMidi(const LoopbackMidi&) = delete;
    LoopbackMidi& operator=(const LoopbackMidi&) = delete;

    // The backend the program uses: one input and one output, both named deviceName.
    MidiBackend& ProgramSide() { return *this; }

    // Receives each SysEx message the program sends (on the cable's program-to-peer thread).
    // Messages sent while no handler is set are dropped. After a call that replaces or clears
    // the handler, the previous one is never called again.
    void SetPeerHandler(std::function<void(std::span<const std::uint8_t>)> handler);
    // Receives the program's short messages, packed as status | data1 << 8 | data2 << 16.
    void SetPeerShortHandler(std::function<void(std::uint32_t)> handler);

    // Sends bytes to the program's input; dropped while the program's input is closed.
    void SendToProgram(std::span<const std::uint8_t> message);

    // Hands each message to the program's input in pieces of at most `bytes` bytes, as a real
    // MIDI input may; 0 (the default) hands over whole messages.
    void SetProgramChunkSize(std::size_t bytes);
    // The same for what the peer handler receives.
    void SetPeerChunkSize(std::size_t bytes);

private:
    // MidiBackend, the program's side.
    std::vector<std::string> InputNames() override;
    std::vector<std::string> OutputNames() override;
    bool OpenInput(unsigned index, InputHandler handler) override;
    void CloseInput() override;
    bool OpenOutput(unsigned index) override;
    void CloseOutput() override;
    bool IsOutputOpen() const override;
    bool SendSysEx(std::span<const std::uint8_t> message) override;
    bool SendShort(std::uint32_t packed) override;

    const std::string deviceName_;
    std::atomic<bool> outputOpen_{false};
    MidiDeliveryLane toPeer_;
    MidiDeliveryLane toProgram_;
};

}  // namespace veldo
