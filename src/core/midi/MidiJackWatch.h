#pragma once
// Watches a JACK server through a client of its own and tells when the server has gone away.
// RtMidi's JACK clients of a server that died must not be closed (libjack crashes unregistering
// their ports), so the backend keeps a watch per server and lets such clients go instead.
//
// libjack comes with RtMidi; its few calls used here are looked up at run time, so the
// programs link against RtMidi alone.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace veldo {

class MidiJackWatch {
public:
    // Silences libjack's own messages on stderr for the whole process ("Cannot connect to server
    // socket", full MIDI buffers in the process thread): failures show in the results instead.
    static void QuietJack();

    // A watch on the server JACK_DEFAULT_SERVER names (or the default one), through a client
    // named `clientName`; null when no server answers. Never starts a server.
    static std::unique_ptr<MidiJackWatch> Open(const std::string& clientName);

    ~MidiJackWatch();
    MidiJackWatch(const MidiJackWatch&) = delete;
    MidiJackWatch& operator=(const MidiJackWatch&) = delete;

    // Whether the server has said goodbye: cheap, for every send. The notice comes a few
    // milliseconds after the server is gone.
    bool Gone() const { return gone_; }
    // Whether the server is gone, asking it when it has not said so: for closing and listing,
    // which must not meet a dead server before its notice has come. A listing may take an
    // answer up to `reuse` old (the two directions listed back to back share one); closing
    // always asks.
    bool CheckGone(std::chrono::milliseconds reuse = std::chrono::milliseconds(0));

private:
    MidiJackWatch() = default;
    static void OnShutdown(void* watch);

    std::string name_;
    void* client_ = nullptr;  // jack_client_t*
    std::atomic<bool> gone_{false};
    // CheckGone's last question to the server.
    std::mutex askMutex_;
    std::optional<std::chrono::steady_clock::time_point> asked_;
};

}  // namespace veldo
