#include "midi/LoopbackMidi.h"

#include <utility>

namespace veldo {

LoopbackMidi::LoopbackMidi(std::string deviceName) : deviceName_(std::move(deviceName)) {}

LoopbackMidi::~LoopbackMidi() {
    // The peer may be sending to the program from inside its handler: let that delivery end
    // and refuse further ones before the program's lane goes away.
    toPeer_.SetReceiver(nullptr);
    toPeer_.SetShortReceiver(nullptr);
}

void LoopbackMidi::SetPeerHandler(std::function<void(std::span<const std::uint8_t>)> handler) {
    toPeer_.SetReceiver(std::move(handler));
}

void LoopbackMidi::SetPeerShortHandler(std::function<void(std::uint32_t)> handler) {
    toPeer_.SetShortReceiver(std::move(handler));
}

void LoopbackMidi::SendToProgram(std::span<const std::uint8_t> message) {
    toProgram_.Post(message);
}

void LoopbackMidi::SetProgramChunkSize(std::size_t bytes) { toProgram_.SetChunkSize(bytes); }

void LoopbackMidi::SetPeerChunkSize(std::size_t bytes) { toPeer_.SetChunkSize(bytes); }

std::vector<std::string> LoopbackMidi::InputNames() { return {deviceName_}; }

std::vector<std::string> LoopbackMidi::OutputNames() { return {deviceName_}; }

bool LoopbackMidi::OpenInput(unsigned index, InputHandler handler) {
    // Like every backend, opening closes what was open first.
    const bool opens = index == 0 && handler;
    toProgram_.SetReceiver(opens ? std::move(handler) : nullptr);
    return opens;
}

void LoopbackMidi::CloseInput() { toProgram_.SetReceiver(nullptr); }

bool LoopbackMidi::OpenOutput(unsigned index) {
    outputOpen_ = index == 0;
    return outputOpen_;
}

void LoopbackMidi::CloseOutput() { outputOpen_ = false; }

bool LoopbackMidi::IsOutputOpen() const { return outputOpen_; }

bool LoopbackMidi::SendSysEx(std::span<const std::uint8_t> message) {
    if (!outputOpen_ || message.empty()) return false;
    // Like a cable with nothing plugged in at the far end: the send itself succeeds.
    toPeer_.Post(message);
    return true;
}

bool LoopbackMidi::SendShort(std::uint32_t packed) {
    if (!outputOpen_) return false;
    toPeer_.PostShort(packed);
    return true;
}

}  // namespace veldo
