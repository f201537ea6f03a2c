#pragma once
// A MIDI system with several devices, of which one input/output pair (by index, per direction)
// is the simulated module behind a loopback cable and the others are silent: what goes to them
// is swallowed, nothing comes from them. Devices come and go while the program runs
// (SetDevices): a module port that vanishes while open reaches nothing any more, as an
// unplugged cable does, until it is opened again.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "midi/MidiBackend.h"

namespace veldo::test {

class DevicesBackend : public MidiBackend {
public:
    static constexpr int kNone = -1;

    // `moduleIn`/`moduleOut`: the module's indexes among the devices; kNone: not plugged in.
    DevicesBackend(MidiBackend& module, std::vector<std::string> ins, std::vector<std::string> outs,
                   int moduleIn, int moduleOut)
        : module_(module) {
        SetDevices(std::move(ins), std::move(outs), moduleIn, moduleOut);
    }

    // Devices plugged and unplugged. Ports already open stay open on our side; one that was
    // the module's and is no longer reaches nothing.
    void SetDevices(std::vector<std::string> ins, std::vector<std::string> outs, int moduleIn,
                    int moduleOut) {
        std::lock_guard lock(mutex_);
        ins_ = std::move(ins);
        outs_ = std::move(outs);
        moduleIn_ = moduleIn;
        moduleOut_ = moduleOut;
        if (inModule_ && openIn_ != moduleIn_) {
            module_.CloseInput();
            inModule_ = false;
        }
        if (outModule_ && openOut_ != moduleOut_) {
            module_.CloseOutput();
            outModule_ = false;
        }
    }

    std::vector<std::string> InputNames() override {
        std::lock_guard lock(mutex_);
        ++listings;
        return ins_;
    }
    std::vector<std::string> OutputNames() override {
        std::lock_guard lock(mutex_);
        return outs_;
    }
    bool OpenInput(unsigned index, InputHandler handler) override {
        std::lock_guard lock(mutex_);
        CloseInputLocked();
        if (index >= ins_.size()) return false;
        openIn_ = static_cast<int>(index);
        inModule_ = openIn_ == moduleIn_;
        return !inModule_ || module_.OpenInput(0, std::move(handler));
    }
    void CloseInput() override {
        std::lock_guard lock(mutex_);
        CloseInputLocked();
    }
    bool OpenOutput(unsigned index) override {
        std::lock_guard lock(mutex_);
        CloseOutputLocked();
        if (index >= outs_.size()) return false;
        openOut_ = static_cast<int>(index);
        outModule_ = openOut_ == moduleOut_;
        outOpen_ = !outModule_ || module_.OpenOutput(0);
        return outOpen_;
    }
    void CloseOutput() override {
        std::lock_guard lock(mutex_);
        CloseOutputLocked();
    }
    bool IsOutputOpen() const override {
        std::lock_guard lock(mutex_);
        return outOpen_;
    }
    bool SendSysEx(std::span<const std::uint8_t> message) override {
        std::lock_guard lock(mutex_);
        if (!outOpen_) return false;
        if (!outModule_) ++silentSends;
        return outModule_ ? module_.SendSysEx(message) : true;
    }
    bool SendShort(std::uint32_t packed) override {
        std::lock_guard lock(mutex_);
        if (!outOpen_) return false;
        if (!outModule_) ++silentShorts;
        return outModule_ ? module_.SendShort(packed) : true;
    }

    std::atomic<int> silentSends{0};
    std::atomic<int> silentShorts{0};
    std::atomic<int> listings{0};

private:
    void CloseInputLocked() {
        if (inModule_) module_.CloseInput();
        inModule_ = false;
        openIn_ = kNone;
    }
    void CloseOutputLocked() {
        if (outModule_) module_.CloseOutput();
        outModule_ = outOpen_ = false;
        openOut_ = kNone;
    }

    MidiBackend& module_;
    mutable std::mutex mutex_;
    std::vector<std::string> ins_, outs_;
    int moduleIn_ = kNone, moduleOut_ = kNone;
    int openIn_ = kNone, openOut_ = kNone;
    bool inModule_ = false;
    bool outModule_ = false;
    bool outOpen_ = false;
};

}  // namespace veldo::test
