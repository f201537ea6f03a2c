#pragma once
// A MIDI backend with devices the test names, counting what is opened: the widget tests run the
// program on it. What the program sends is recorded; Deliver hands bytes to the open input, as
// the MIDI system's thread would.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "midi/MidiBackend.h"

namespace veldo::test {

class FakeMidiBackend : public MidiBackend {
public:
    // The devices, set before the program starts; SetDevices while it runs (the program's
    // follower lists them from a thread of its own).
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::atomic<int> inputOpens{0};
    std::atomic<int> outputOpens{0};
    std::atomic<int> lastInput{-1};
    std::atomic<int> lastOutput{-1};
    // The input is listed but cannot be opened (held by another program).
    std::atomic<bool> inputFails{false};

    // Devices plugged in or unplugged while the program runs.
    void SetDevices(std::vector<std::string> ins, std::vector<std::string> outs) {
        std::lock_guard lock(devicesMutex_);
        inputs = std::move(ins);
        outputs = std::move(outs);
    }
    std::vector<std::string> InputNames() override {
        std::lock_guard lock(devicesMutex_);
        return inputs;
    }
    std::vector<std::string> OutputNames() override {
        std::lock_guard lock(devicesMutex_);
        return outputs;
    }
    bool OpenInput(unsigned index, InputHandler handler) override {
        ++inputOpens;
        lastInput = static_cast<int>(index);
        const bool opens = index < InputNames().size() && handler && !inputFails;
        std::lock_guard lock(inputMutex_);
        input_ = opens ? std::make_shared<const InputHandler>(std::move(handler)) : nullptr;
        return opens;
    }
    // Waits for a delivery in progress, unless called from inside it.
    void CloseInput() override {
        std::lock_guard lock(inputMutex_);
        input_ = nullptr;
    }
    bool OpenOutput(unsigned index) override {
        ++outputOpens;
        lastOutput = static_cast<int>(index);
        outputOpen_ = index < OutputNames().size();
        return outputOpen_;
    }
    void CloseOutput() override { outputOpen_ = false; }
    bool IsOutputOpen() const override { return outputOpen_; }
    bool SendSysEx(std::span<const std::uint8_t> message) override {
        std::lock_guard lock(sentMutex_);
        if (!outputOpen_ || message.empty()) return false;
        sysEx_.emplace_back(message.begin(), message.end());
        return true;
    }
    // Players send from their own thread.
    bool SendShort(std::uint32_t packed) override {
        std::lock_guard lock(sentMutex_);
        if (outputOpen_) shorts_.push_back(packed);
        return outputOpen_;
    }

    // Hands bytes to the open input on the calling thread; dropped while it is closed.
    void Deliver(std::span<const std::uint8_t> bytes) {
        std::lock_guard lock(inputMutex_);
        // A copy: the handler may close its own input and so let go of the stored one.
        if (const auto handler = input_) (*handler)(bytes);
    }
    std::vector<Bytes> SysEx() const {
        std::lock_guard lock(sentMutex_);
        return sysEx_;
    }
    std::vector<std::uint32_t> Shorts() const {
        std::lock_guard lock(sentMutex_);
        return shorts_;
    }
    void ClearShorts() {
        std::lock_guard lock(sentMutex_);
        shorts_.clear();
    }

private:
    std::atomic<bool> outputOpen_{false};
    mutable std::mutex sentMutex_;
    std::vector<Bytes> sysEx_;
    std::vector<std::uint32_t> shorts_;
    // Recursive: a handler may close its own input from inside a delivery.
    std::recursive_mutex inputMutex_;
    std::mutex devicesMutex_;
    std::shared_ptr<const InputHandler> input_;
};

}  // namespace veldo::test
