/*
 * Looks up libjack's client calls through dlsym once per process and holds a client on the server,
 * whose shutdown callback marks the watch gone. When no notice has come, CheckGone opens and
 * closes a throwaway client to ask whether the server still answers, reusing a recent answer under
 * a mutex.
 */
#include "midi/MidiJackWatch.h"

#include <dlfcn.h>
#include <jack/jack.h>

namespace veldo {
namespace {

struct JackCalls {
    decltype(&::jack_client_open) clientOpen = nullptr;
    decltype(&::jack_client_close) clientClose = nullptr;
    decltype(&::jack_on_shutdown) onShutdown = nullptr;
    decltype(&::jack_set_error_function) setErrorFunction = nullptr;
    decltype(&::jack_set_info_function) setInfoFunction = nullptr;

    // The error and info setters are optional: only QuietJack uses them, and it skips those that
    // are absent.
    bool complete() const { return clientOpen && clientClose && onShutdown; }
};

template <class Call>
Call Find(const char* name) {
    // RTLD_DEFAULT searches the symbols already loaded into the process, so this finds libjack
    // only when something has loaded it; otherwise the calls stay null.
    return reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, name));
}

const JackCalls& Jack() {
    static const JackCalls calls = [] {
        JackCalls c;
        c.clientOpen = Find<decltype(c.clientOpen)>("jack_client_open");
        c.clientClose = Find<decltype(c.clientClose)>("jack_client_close");
        c.onShutdown = Find<decltype(c.onShutdown)>("jack_on_shutdown");
        c.setErrorFunction = Find<decltype(c.setErrorFunction)>("jack_set_error_function");
        c.setInfoFunction = Find<decltype(c.setInfoFunction)>("jack_set_info_function");
        return c;
    }();
    return calls;
}

void DropJackText(const char*) {}

}  // namespace

void MidiJackWatch::QuietJack() {
    const JackCalls& jack = Jack();
    if (jack.setErrorFunction) jack.setErrorFunction(&DropJackText);
    if (jack.setInfoFunction) jack.setInfoFunction(&DropJackText);
}

std::unique_ptr<MidiJackWatch> MidiJackWatch::Open(const std::string& clientName) {
    const JackCalls& jack = Jack();
    if (!jack.complete()) return nullptr;
    QuietJack();
    jack_status_t status{};
    // JackNoStartServer makes the open fail when no server runs instead of launching one.
    jack_client_t* client = jack.clientOpen(clientName.c_str(), JackNoStartServer, &status);
    if (!client) return nullptr;
    std::unique_ptr<MidiJackWatch> watch(new MidiJackWatch());
    watch->name_ = clientName;
    watch->client_ = client;
    jack.onShutdown(client, &MidiJackWatch::OnShutdown, watch.get());
    return watch;
}

MidiJackWatch::~MidiJackWatch() {
    // A client of a dead server is left as it is: there is nothing left to close.
    if (!gone_) Jack().clientClose(static_cast<jack_client_t*>(client_));
}

bool MidiJackWatch::CheckGone(std::chrono::milliseconds reuse) {
    if (gone_) return true;
    // Asking costs a client of its own (under a millisecond of CPU).
    std::lock_guard lock(askMutex_);
    const auto now = std::chrono::steady_clock::now();
    // With reuse 0, now minus asked_ is never below it, so every such call asks the server.
    if (asked_ && now - *asked_ < reuse) return gone_;
    asked_ = now;
    const JackCalls& jack = Jack();
    jack_status_t status{};
    jack_client_t* probe = jack.clientOpen(name_.c_str(), JackNoStartServer, &status);
    // A client that cannot be opened means the server no longer answers; gone_ then stays true for
    // good, like a shutdown notice.
    if (!probe) {
        gone_ = true;
        return true;
    }
    jack.clientClose(probe);
    return false;
}

void MidiJackWatch::OnShutdown(void* watch) { static_cast<MidiJackWatch*>(watch)->gone_ = true; }

}  // namespace veldo
