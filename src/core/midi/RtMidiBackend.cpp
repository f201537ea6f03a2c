#include "midi/RtMidiBackend.h"

#include <fcntl.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "common/Messages.h"
#include "midi/MidiJackWatch.h"

namespace veldo {

namespace {

// The port names the backend gives its own ports ("client:MIDI in" under JACK).
constexpr const char* kInputPortName = "MIDI in";
constexpr const char* kOutputPortName = "MIDI out";

bool Compiled(RtMidi::Api api) {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// RtMidi complains on stderr when it is built while the system is away, before it can be given
// an error callback: so each build is preceded by a look (under JACK, the server's watch).
bool AlsaReachable() {
    if (!Compiled(RtMidi::LINUX_ALSA)) return false;
    const int fd = ::open("/dev/snd/seq", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct ErrorLog {
    std::mutex mutex;
    std::string last;
};

// Counts the complaints of one RtMidi object, so an operation can tell whether it failed.
struct ErrorCounter {
    ErrorLog* log = nullptr;
    std::atomic<unsigned> count{0};
};

void OnRtMidiError(RtMidiError::Type type, const std::string& text, void* user) {
    if (type == RtMidiError::DEBUG_WARNING) return;
    auto* counter = static_cast<ErrorCounter*>(user);
    ++counter->count;
    std::lock_guard lock(counter->log->mutex);
    counter->log->last = text;
}

// One RtMidi object with what belongs to it.
template <class Midi>
struct Endpoint {
    std::shared_ptr<MidiJackWatch> watch;  // the JACK server it lives on; null under ALSA
    ErrorCounter errors;
    MidiBackend::InputHandler handler;  // inputs only
    const void* owner = nullptr;        // the backend's state (read by inputs' handlers)
    // Inputs only: closed by its own handler. RtMidi's input cannot be destroyed on the thread
    // that calls it, so it lives on, muted, until the backend next opens or closes an input.
    std::atomic<bool> muted{false};
    // Last, so it goes first: once RtMidi's input is destroyed (its JACK client closed or its
    // ALSA thread joined) the handler is never called again.
    std::unique_ptr<Midi> midi;

    // Whether its JACK server went away: `ask` asks the server when it has not said so.
    bool Orphaned(bool ask = false, std::chrono::milliseconds reuse = {}) const {
        return watch && (ask ? watch->CheckGone(reuse) : watch->Gone());
    }
};
using Input = Endpoint<RtMidiIn>;
using Output = Endpoint<RtMidiOut>;

// The endpoints let go, kept reachable so that leak checkers do not report what cannot be
// freed. The list is never destroyed: the leak check at exit runs after static destructors.
union AbandonedEndpoints {
    std::vector<const void*> list;
    AbandonedEndpoints() : list() {}
    ~AbandonedEndpoints() {}
};

// Closes an endpoint. One whose JACK server went away cannot be closed (libjack crashes
// unregistering its port) and is let go instead.
template <class Midi>
void Close(std::unique_ptr<Endpoint<Midi>>& endpoint) {
    if (endpoint && endpoint->Orphaned(true)) {
        static std::mutex mutex;
        static AbandonedEndpoints abandoned;
        std::lock_guard lock(mutex);
        abandoned.list.push_back(endpoint.release());
    }
    endpoint.reset();
}

// The input whose handler this thread is running, so that a handler closing its own input is
// known as such.
thread_local Input* deliveringInput = nullptr;

// Runs on the MIDI system's thread: hand the bytes on and return.
void OnRtMidiInput(double, std::vector<unsigned char>* message, void* user) {
    auto* input = static_cast<Input*>(user);
    if (!message || message->empty() || input->muted) return;
    deliveringInput = input;
    try {
        input->handler(std::span<const std::uint8_t>(message->data(), message->size()));
    } catch (...) {
        // Nothing may unwind into the MIDI system's thread.
    }
    deliveringInput = nullptr;
}

}  // namespace

Bytes UnpackShortMessage(std::uint32_t packed) {
    const auto status = static_cast<std::uint8_t>(packed & 0xFF);
    std::size_t length = 0;
    if (status < 0x80 || status == 0xF0 || status == 0xF7) {
        length = 0;
    } else if (status < 0xF0) {
        const std::uint8_t kind = status & 0xF0;
        length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    } else if (status == 0xF1 || status == 0xF3) {
        length = 2;
    } else if (status == 0xF2) {
        length = 3;
    } else {
        length = 1;
    }
    Bytes bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<std::uint8_t>((packed >> (8 * i)) & 0xFF));
    return bytes;
}

struct RtMidiBackend::State {
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    std::string clientName;
    ErrorLog errorLog;  // first: outlives every RtMidi object that reports into it

    std::mutex watchMutex;
    std::shared_ptr<MidiJackWatch> watch;  // on the JACK server now running

    std::mutex listMutex;
    std::unique_ptr<Input> listIn;
    std::unique_ptr<Output> listOut;

    std::mutex inputMutex;
    std::unique_ptr<Input> input;

    // Opening and closing the output, one at a time. Never held by a send: building a port or
    // closing one (under JACK up to a second) must not hold up the players' thread.
    std::mutex openMutex;
    mutable std::mutex outputMutex;  // the output and every send on it; held only briefly
    std::unique_ptr<Output> output;

    // Puts `next` in place of the output and closes the one it replaces, outside the send lock:
    // a send meanwhile goes to the new port or, while there is none, fails at once.
    void ReplaceOutput(std::unique_ptr<Output> next) {
        std::unique_ptr<Output> old;
        {
            std::lock_guard lock(outputMutex);
            old = std::move(output);
            output = std::move(next);
        }
        Close(old);
    }

    void Note(std::string text) {
        std::lock_guard lock(errorLog.mutex);
        errorLog.last = std::move(text);
    }

    // The watch on the JACK server running now, opened afresh after a server went away; null
    // when none runs.
    std::shared_ptr<MidiJackWatch> CurrentWatch() {
        std::lock_guard lock(watchMutex);
        if (!watch || watch->Gone())
            watch = MidiJackWatch::Open(clientName.substr(0, 40) + "-watch");
        return watch;
    }

    // A new RtMidi object with its error callback set; null when the system cannot be reached.
    // An input's handler is in place before RtMidi starts the thread that calls it.
    template <class Midi>
    std::unique_ptr<Endpoint<Midi>> Make(InputHandler handler = {}) {
        auto endpoint = std::make_unique<Endpoint<Midi>>();
        endpoint->errors.log = &errorLog;
        // Before RtMidi's thread exists (it starts with the client), which reads both.
        endpoint->handler = std::move(handler);
        endpoint->owner = this;
        bool reachable = false;
        if (api == RtMidi::UNIX_JACK) {
            if (Compiled(api)) endpoint->watch = CurrentWatch();
            reachable = endpoint->watch != nullptr;
        } else {
            reachable = AlsaReachable();
        }
        if (!reachable) {
            Note(std::string(msg::kMidiSystemUnreachable));
            return nullptr;
        }
        try {
            endpoint->midi = std::make_unique<Midi>(api, clientName);
            endpoint->midi->setErrorCallback(&OnRtMidiError, &endpoint->errors);
            return endpoint;
        } catch (const std::exception& e) {
            Note(e.what());
        }
        return nullptr;
    }

    // The program's own ports: those of clients with our name (under JACK also with the
    // "-NN" JACK adds to a name already taken).
    bool IsOwnPort(std::string_view name) const {
        const auto colon = name.find(':');
        if (colon == std::string_view::npos) return false;
        const std::string_view client = name.substr(0, colon);
        if (client == clientName) return true;
        if (api != RtMidi::UNIX_JACK || !client.starts_with(clientName)) return false;
        const std::string_view tail = client.substr(clientName.size());
        return tail.size() >= 3 && tail[0] == '-' &&
               std::all_of(tail.begin() + 1, tail.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    }

    template <class Midi>
    std::vector<std::string> List(std::unique_ptr<Endpoint<Midi>>& lister) {
        std::lock_guard lock(listMutex);
        try {
            // A lister that lost its system is built again, on the system running now.
            // The two directions are listed back to back: one question to the server serves
            // both (a follower of the module lists them every second).
            if (lister && lister->Orphaned(true, std::chrono::milliseconds(100))) Close(lister);
            if (!lister) lister = Make<Midi>();
            if (!lister) return {};
            const unsigned before = lister->errors.count;
            std::vector<std::string> names;
            const unsigned count = lister->midi->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                std::string name = lister->midi->getPortName(i);
                if (!name.empty() && !IsOwnPort(name)) names.push_back(std::move(name));
            }
            if (lister->errors.count != before) Close(lister);
            return names;
        } catch (const std::exception& e) {
            Note(e.what());
            Close(lister);
        }
        return {};
    }

    // The number RtMidi gives now to the port named `name`; -1 when it is gone.
    template <class Midi>
    static int PortNumber(Midi& midi, const std::string& name) {
        const unsigned count = midi.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (midi.getPortName(i) == name) return static_cast<int>(i);
        return -1;
    }

    // A new input with its handler, listening before any port exists; null when the system
    // cannot be reached.
    std::unique_ptr<Input> NewInput(InputHandler handler) {
        auto port = Make<RtMidiIn>(std::move(handler));
        if (!port) return nullptr;
        // SysEx must come through; timing clock and active sensing are of no use here.
        port->midi->ignoreTypes(false, true, true);
        port->midi->setCallback(&OnRtMidiInput, port.get());
        return port;
    }

    bool Send(std::span<const std::uint8_t> bytes) {
        std::lock_guard lock(outputMutex);
        if (!output || output->Orphaned() || bytes.empty()) return false;
        const unsigned before = output->errors.count;
        output->midi->sendMessage(bytes.data(), bytes.size());
        return output->errors.count == before;
    }
};

RtMidiBackend::RtMidiBackend(std::unique_ptr<State> state) : state_(std::move(state)) {}

RtMidiBackend::~RtMidiBackend() {
    CloseInput();
    CloseOutput();
    std::lock_guard lock(state_->listMutex);
    Close(state_->listIn);
    Close(state_->listOut);
}

bool IsMidiSystemName(std::string_view api) {
    return api == "auto" || api == "alsa" || api == "jack";
}

std::unique_ptr<RtMidiBackend> RtMidiBackend::Create(std::string_view api, std::string clientName) {
    auto state = std::make_unique<State>();
    state->clientName = std::move(clientName);
    MidiJackWatch::QuietJack();  // before anything can make libjack speak
    if (api == "alsa") {
        state->api = RtMidi::LINUX_ALSA;
    } else if (api == "jack") {
        state->api = RtMidi::UNIX_JACK;
    } else if (api == "auto") {
        state->api = AlsaReachable() ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
    } else {
        return nullptr;
    }
    return std::unique_ptr<RtMidiBackend>(new RtMidiBackend(std::move(state)));
}

std::string_view RtMidiBackend::SystemName() const {
    return state_->api == RtMidi::LINUX_ALSA ? "alsa" : "jack";
}

std::string RtMidiBackend::LastError() const {
    std::lock_guard lock(state_->errorLog.mutex);
    return state_->errorLog.last;
}

std::vector<std::string> RtMidiBackend::InputNames() { return state_->List(state_->listIn); }

std::vector<std::string> RtMidiBackend::OutputNames() { return state_->List(state_->listOut); }

bool RtMidiBackend::OpenInput(unsigned index, InputHandler handler) {
    State& s = *state_;
    std::lock_guard lock(s.inputMutex);
    Close(s.input);
    if (!handler) return false;
    const auto names = InputNames();
    if (index >= names.size()) return false;
    try {
        auto port = s.NewInput(std::move(handler));
        if (!port) return false;
        // Listed and opened by name: the number may differ in this client's own listing.
        const int number = State::PortNumber(*port->midi, names[index]);
        if (number < 0) return false;
        const unsigned before = port->errors.count;
        port->midi->openPort(static_cast<unsigned>(number), kInputPortName);
        if (port->errors.count != before || !port->midi->isPortOpen()) return false;
        s.input = std::move(port);
        return true;
    } catch (const std::exception& e) {
        s.Note(e.what());
    }
    return false;
}

void RtMidiBackend::CloseInput() {
    // From inside the handler: RtMidi's thread cannot close its own input (under JACK the
    // client would wait for the very process cycle it runs in), and the lock may be held by a
    // thread that waits for this delivery to end. The input is muted now and closed later.
    if (Input* running = deliveringInput; running && running->owner == state_.get()) {
        running->muted = true;
        return;
    }
    std::lock_guard lock(state_->inputMutex);
    Close(state_->input);
}

bool RtMidiBackend::OpenOutput(unsigned index) {
    State& s = *state_;
    std::lock_guard opening(s.openMutex);
    s.ReplaceOutput(nullptr);
    const auto names = OutputNames();
    if (index >= names.size()) return false;
    try {
        auto port = s.Make<RtMidiOut>();
        if (!port) return false;
        const int number = State::PortNumber(*port->midi, names[index]);
        if (number < 0) return false;
        const unsigned before = port->errors.count;
        port->midi->openPort(static_cast<unsigned>(number), kOutputPortName);
        if (port->errors.count != before || !port->midi->isPortOpen()) return false;
        s.ReplaceOutput(std::move(port));
        return true;
    } catch (const std::exception& e) {
        s.Note(e.what());
    }
    return false;
}

void RtMidiBackend::CloseOutput() {
    std::lock_guard opening(state_->openMutex);
    // Under JACK, RtMidi waits here (up to a second) until what was sent has left.
    state_->ReplaceOutput(nullptr);
}

bool RtMidiBackend::IsOutputOpen() const {
    std::lock_guard lock(state_->outputMutex);
    return state_->output && !state_->output->Orphaned();
}

bool RtMidiBackend::SendSysEx(std::span<const std::uint8_t> message) {
    try {
        return state_->Send(message);
    } catch (const std::exception& e) {
        state_->Note(e.what());
    }
    return false;
}

bool RtMidiBackend::SendShort(std::uint32_t packed) {
    const Bytes bytes = UnpackShortMessage(packed);
    try {
        return state_->Send(bytes);
    } catch (const std::exception& e) {
        state_->Note(e.what());
    }
    return false;
}

bool RtMidiBackend::OpenVirtualInput(const std::string& portName, InputHandler handler) {
    State& s = *state_;
    std::lock_guard lock(s.inputMutex);
    Close(s.input);
    if (!handler) return false;
    try {
        auto port = s.NewInput(std::move(handler));
        if (!port) return false;
        const unsigned before = port->errors.count;
        port->midi->openVirtualPort(portName);
        if (port->errors.count != before) return false;
        s.input = std::move(port);
        return true;
    } catch (const std::exception& e) {
        s.Note(e.what());
    }
    return false;
}

bool RtMidiBackend::OpenVirtualOutput(const std::string& portName) {
    State& s = *state_;
    std::lock_guard opening(s.openMutex);
    s.ReplaceOutput(nullptr);
    try {
        auto port = s.Make<RtMidiOut>();
        if (!port) return false;
        const unsigned before = port->errors.count;
        port->midi->openVirtualPort(portName);
        if (port->errors.count != before) return false;
        s.ReplaceOutput(std::move(port));
        return true;
    } catch (const std::exception& e) {
        s.Note(e.what());
    }
    return false;
}

}  // namespace veldo
