#pragma once
// Test doubles for the transfer engine: a MIDI backend that records what the engine sends and
// can answer like a scripted module, an observer that records what the engine tells its owner,
// and the module's side of a few messages.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "common/Bytes.h"
#include "midi/FileDumpMessages.h"
#include "midi/FileDumpObserver.h"
#include "midi/MidiBackend.h"

namespace veldo::test {

using namespace std::chrono_literals;

// Records every SysEx message the engine sends; a responder, when set, is called with each one
// (on the sending thread) and may answer through Deliver, as the module would.
class RecordingBackend : public MidiBackend {
public:
    using Responder = std::function<void(const Bytes& sent)>;

    std::vector<std::string> InputNames() override { return {"Recorder"}; }
    std::vector<std::string> OutputNames() override { return {"Recorder"}; }

    bool OpenInput(unsigned index, InputHandler handler) override {
        std::lock_guard lock(inputMutex_);
        const bool opens = index == 0 && handler;
        input_ = opens ? std::make_shared<const InputHandler>(std::move(handler)) : nullptr;
        return opens;
    }
    // Waits for a delivery in progress, unless called from inside it.
    void CloseInput() override {
        std::lock_guard lock(inputMutex_);
        input_ = nullptr;
    }
    bool OpenOutput(unsigned index) override {
        std::lock_guard lock(mutex_);
        outputOpen_ = index == 0;
        return outputOpen_;
    }
    void CloseOutput() override {
        std::lock_guard lock(mutex_);
        outputOpen_ = false;
    }
    bool IsOutputOpen() const override {
        std::lock_guard lock(mutex_);
        return outputOpen_;
    }
    bool SendSysEx(std::span<const std::uint8_t> message) override {
        Responder responder;
        {
            std::lock_guard lock(mutex_);
            if (!outputOpen_) return false;
            sent_.emplace_back(message.begin(), message.end());
            responder = responder_;
        }
        sentChanged_.notify_all();
        if (responder) responder(Bytes(message.begin(), message.end()));
        return true;
    }
    bool SendShort(std::uint32_t) override {
        std::lock_guard lock(mutex_);
        return outputOpen_;
    }

    // Hands bytes to the engine's input, as the MIDI system's thread would.
    void Deliver(std::span<const std::uint8_t> bytes) {
        std::lock_guard lock(inputMutex_);
        // A copy: the handler may close its own input and so let go of the stored one.
        if (const auto handler = input_) (*handler)(bytes);
    }
    bool InputOpen() {
        std::lock_guard lock(inputMutex_);
        return static_cast<bool>(input_);
    }

    void SetResponder(Responder responder) {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }
    std::vector<Bytes> Sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    void ClearSent() {
        std::lock_guard lock(mutex_);
        sent_.clear();
    }
    // Waits until a sent message satisfies `match`.
    template <class Match>
    bool WaitForSent(Match match, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(mutex_);
        return sentChanged_.wait_for(
            lock, timeout, [&] { return std::any_of(sent_.begin(), sent_.end(), match); });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable sentChanged_;
    std::vector<Bytes> sent_;
    Responder responder_;
    bool outputOpen_ = false;
    // Recursive: a handler may close its own input from inside a delivery.
    std::recursive_mutex inputMutex_;
    std::shared_ptr<const InputHandler> input_;
};

// Records what the engine tells its owner window, in order.
class RecordingObserver : public FileDumpObserver {
public:
    void OnUnsolicited(bool complete) override {
        Add(complete ? "unsolicited 1" : "unsolicited 0");
    }
    void OnUnsolicitedFailed() override { Add("unsolicited failed"); }
    void OnFileReceived() override { Add("received"); }
    void OnProgress(std::size_t done, std::size_t total) override {
        std::function<void(std::size_t, std::size_t)> hook;
        {
            std::lock_guard lock(mutex_);
            progress_.push_back({done, total});
            hook = onProgress_;
        }
        if (hook) hook(done, total);
    }

    // Called on every progress report (on the engine's thread).
    void SetProgressHook(std::function<void(std::size_t, std::size_t)> hook) {
        std::lock_guard lock(mutex_);
        onProgress_ = std::move(hook);
    }
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
        progress_.clear();
    }
    std::vector<std::pair<std::size_t, std::size_t>> Progress() const {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    bool WaitForEvent(const std::string& event, std::chrono::milliseconds timeout = 5s) {
        return WaitForAnyEvent({event}, timeout);
    }
    bool WaitForAnyEvent(const std::vector<std::string>& any, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            return std::find_first_of(events_.begin(), events_.end(), any.begin(), any.end()) !=
                   events_.end();
        });
    }

private:
    void Add(std::string event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    std::vector<std::pair<std::size_t, std::size_t>> progress_;
    std::function<void(std::size_t, std::size_t)> onProgress_;
};

// The module's ids as the tests use them: it is device 1 and addresses us as 2.
inline constexpr std::uint8_t kModuleId = 1;
inline constexpr std::uint8_t kProgramId = 2;

// A header as the module sends it.
inline Bytes ModuleHeader(std::string_view name, std::uint32_t length,
                          const FileType& type = kTypeBin) {
    return BuildHeader(kProgramId, kModuleId, type, length, name);
}
// A data packet as the module packs it.
inline Bytes ModulePacket(std::uint8_t number, std::span<const std::uint8_t> data) {
    return BuildEncodedDataPacket(kProgramId, number, Encode7BitModuleStyle(data));
}
// The same with its checksum spoilt.
inline Bytes CorruptPacket(std::uint8_t number, std::span<const std::uint8_t> data) {
    Bytes packet = ModulePacket(number, data);
    packet[packet.size() - 2] ^= 0x01;
    return packet;
}
inline Bytes ModuleHandshake(std::uint8_t code, std::uint8_t packet = 0) {
    return BuildHandshake(kProgramId, code, packet);
}
// A handshake as the engine sends it to the module.
inline Bytes ToModule(std::uint8_t code, std::uint8_t packet = 0) {
    return BuildHandshake(kModuleId, code, packet);
}

inline bool IsHandshakeMessage(const Bytes& m, std::uint8_t code) {
    return m.size() == 6 && m[1] == kUniversalNonRealTime && m[3] == code;
}
inline std::size_t CountHandshakes(const std::vector<Bytes>& sent, std::uint8_t code) {
    return static_cast<std::size_t>(std::count_if(
        sent.begin(), sent.end(), [code](const Bytes& m) { return IsHandshakeMessage(m, code); }));
}
inline bool IsProbeMessage(const Bytes& m) { return m.size() == 8 && m[1] == 0x2B; }

inline Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes out(count);
    for (auto& b : out) b = static_cast<std::uint8_t>(byte(rng));
    return out;
}

inline Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The names in a folder, hidden ones included, sorted.
}  // namespace veldo::test
