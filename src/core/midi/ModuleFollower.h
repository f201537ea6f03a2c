#pragma once
// Follows the module through its ports coming and going: opens the ports it was chosen by (or,
// when none were chosen or they are absent, the pair the search for the module finds), closes
// them when they vanish, so that transfers fail at once and the players stop sending, and opens
// them again when they come back, by name or found again by the search.
//
// How it notices: RtMidi tells nothing when ports come and go, and the JACK port registration
// callback and the ALSA sequencer's announcements would be two watches of different shape
// beside it; so a thread of its own looks at the device names through the backend's lister
// every `lookInterval` (under JACK a look costs well under a millisecond of CPU; see bench_follow)
// and acts only when they differ from the last look. Between looks it sleeps on a condition
// variable.
//
// Threads: the follower's thread searches, opens and closes; the window's thread may choose
// ports meanwhile (Choose): that choice always wins: a search under way stops before its next
// pair and what it finds afterwards is dropped. The listener is called on the follower's thread
// and must not block (the desktop posts it to its UI thread). The follower never waits for a
// person; its destructor waits at most for the probe of one pair.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "settings/OptionRules.h"

namespace veldo {

class FileDumpSession;
class MidiPort;

// Where the program stands with its module.
enum class ModuleLinkState {
    Stopped,    // not following (before Start)
    Searching,  // probing the ports for the module
    Connected,  // the ports named in `names` are open
    Gone,       // the ports named in `names` are absent (vanished, or absent at the start);
                // they are opened again when they return
    NotFound,   // no port chosen and no pair answered the probe
};

struct ModuleLinkStatus {
    ModuleLinkState state = ModuleLinkState::Stopped;
    MidiPortNames names{};  // the module's ports: open (Connected) or awaited (Gone)
    bool operator==(const ModuleLinkStatus&) const = default;
};

// What the follower does after a look at the devices, from what it knows: a pure decision.
enum class FollowMove { Stay, Close, Reopen, Search };
struct FollowSituation {
    ModuleLinkState state = ModuleLinkState::Stopped;
    MidiPortNames names{};  // remembered (chosen or found); empty: none
    const std::vector<std::string>* inputs = nullptr;
    const std::vector<std::string>* outputs = nullptr;
    bool devicesChanged = false;  // since the last look (a search is tried once per change)
};
FollowMove NextFollowMove(const FollowSituation& situation);

// The ports to follow at start-up, per side: the stored name; for a setting that has an index
// but no name (written before names were kept), the name listed at that index; nothing when
// no port was ever chosen (the key is missing, -1) or the index lists nothing. Both empty: the
// module is searched for.
MidiPortNames StartupModuleNames(const std::vector<std::string>& inputs,
                                 const std::vector<std::string>& outputs, int storedIn,
                                 int storedOut, const MidiPortNames& storedNames);

class ModuleFollower {
public:
    using Listener = std::function<void(const ModuleLinkStatus&)>;
    struct Options {
        std::chrono::milliseconds lookInterval{1000};
        // Told (on the follower's thread) whenever the devices listed differ from the last look.
        std::function<void()> devicesChanged = {};
        // Told (on the follower's thread, to be queued: it must not wait) when a chosen input
        // that is listed cannot be opened (another program holds it).
        std::function<void(std::string_view)> warn = {};
    };

    // `engine` and `port` outlive the follower. `listener` hears every change of status.
    ModuleFollower(FileDumpSession& engine, MidiPort& port, Listener listener);
    ModuleFollower(FileDumpSession& engine, MidiPort& port, Listener listener, Options options);
    // Stops the thread: a search under way ends before its next pair.
    ~ModuleFollower();
    ModuleFollower(const ModuleFollower&) = delete;
    ModuleFollower& operator=(const ModuleFollower&) = delete;

    // Starts following the ports named `remembered` (both names empty: none chosen, search).
    // Returns at once; opening or searching happens on the follower's thread.
    void Start(MidiPortNames remembered);
    // The user chose these ports (the Midi Device dialog): `open` opens them on the caller's
    // thread, while no search can open ports of its own; from then on the follower follows
    // the names `open` answers (empty ones: that side was not opened).
    void Choose(const std::function<MidiPortNames()>& open);
    // Runs the search now (the dialog's "Find Module"), on the follower's thread; the outcome
    // comes to the listener, and to `found` (on the follower's thread) as the names of the pair
    // that answered, or nothing.
    void FindNow(std::function<void(std::optional<MidiPortNames>)> found = {});

    ModuleLinkStatus Status() const;

private:
    void Run(std::stop_token stop);
    void Look(std::stop_token stop, bool force);
    void Search(std::stop_token stop, std::uint64_t generation);
    bool Reopen(const MidiPortNames& names, std::uint64_t generation);
    void CloseBoth();
    void Publish(ModuleLinkStatus status);

    FileDumpSession& engine_;
    MidiPort& port_;
    const Listener listener_;
    const Options options_;

    // Held while ports are opened or closed, by the follower and by Choose: one at a time.
    std::mutex openMutex_;

    mutable std::mutex mutex_;  // everything below
    std::condition_variable_any wake_;
    ModuleLinkStatus status_{};
    std::uint64_t generation_ = 0;  // counts the user's choices: older outcomes are dropped
    bool lookRequested_ = false;
    bool findRequested_ = false;
    std::vector<std::function<void(std::optional<MidiPortNames>)>> findWaiters_;
    std::stop_source searchStop_;  // the search under way, stopped by a choice
    std::vector<std::string> lastInputs_, lastOutputs_;
    bool looked_ = false;

    std::jthread thread_;  // last: stops first
};

}  // namespace veldo
