/*
 * Runs a background thread that lists the backend's MIDI ports at intervals and decides, through
 * the pure function NextFollowMove, whether to keep, close, reopen or search for the module's
 * ports. User choices, searches and reopens all open ports under openMutex_, and a generation
 * counter bumped by each Choose lets work started earlier see that it has been overtaken and leave
 * the ports alone. Every state change goes through Publish, which calls the listener outside the
 * mutex and only when the status differs. FindNow requests a search whose result is handed to each
 * queued waiter.
 */
#include "midi/ModuleFollower.h"

#include <algorithm>
#include <utility>

#include "common/Messages.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "midi/ModuleSearch.h"

namespace veldo {
namespace {

bool Listed(const std::vector<std::string>* names, const std::string& name) {
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

}  // namespace

FollowMove NextFollowMove(const FollowSituation& s) {
    const MidiPortNames& names = s.names;
    const bool remembered = !names.in.empty() || !names.out.empty();
    // present needs at least one remembered name, and each non-empty one must be listed; with no
    // input name remembered, only the output list is checked.
    const bool present = remembered && (names.in.empty() || Listed(s.inputs, names.in)) &&
                         (names.out.empty() || Listed(s.outputs, names.out));
    switch (s.state) {
        case ModuleLinkState::Connected:
            return present ? FollowMove::Stay : FollowMove::Close;
        case ModuleLinkState::Searching:
            return FollowMove::Stay;  // the search under way decides
        case ModuleLinkState::Stopped:
        case ModuleLinkState::Gone:
        case ModuleLinkState::NotFound:
            if (present) return FollowMove::Reopen;
            // When not present, a search runs only if the device lists changed, so an unchanged
            // set of ports is not searched again and again.
            return s.devicesChanged ? FollowMove::Search : FollowMove::Stay;
    }
    return FollowMove::Stay;
}

MidiPortNames StartupModuleNames(const std::vector<std::string>& inputs,
                                 const std::vector<std::string>& outputs, int storedIn,
                                 int storedOut, const MidiPortNames& storedNames) {
    const auto side = [](const std::vector<std::string>& names, int index,
                         const std::string& name) -> std::string {
        // A negative stored index means that direction was not in use, whatever name was stored; a
        // stored name wins over the index, which only fills in a missing name.
        if (index < 0) return {};
        if (!name.empty()) return name;
        return static_cast<std::size_t>(index) < names.size()
                   ? names[static_cast<std::size_t>(index)]
                   : std::string();
    };
    return {side(inputs, storedIn, storedNames.in), side(outputs, storedOut, storedNames.out)};
}

ModuleFollower::ModuleFollower(FileDumpSession& engine, MidiPort& port, Listener listener)
    : ModuleFollower(engine, port, std::move(listener), Options{}) {}

ModuleFollower::ModuleFollower(FileDumpSession& engine, MidiPort& port, Listener listener,
                               Options options)
    : engine_(engine), port_(port), listener_(std::move(listener)), options_(options) {}

ModuleFollower::~ModuleFollower() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void ModuleFollower::Start(MidiPortNames remembered) {
    {
        std::lock_guard lock(mutex_);
        status_ = {ModuleLinkState::Stopped, std::move(remembered)};
        lookRequested_ = true;
    }
    // The thread is started only once; a later Start just resets the status and forces a look.
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    wake_.notify_all();
}

void ModuleFollower::Choose(const std::function<MidiPortNames()>& open) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // Bumping the generation and stopping a running search before opening makes searches and
        // reopens already under way drop their results.
        generation = ++generation_;
        searchStop_.request_stop();
    }
    MidiPortNames names;
    {
        std::lock_guard opening(openMutex_);
        names = open();
    }
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;  // a later choice decides
    }
    const bool opened = !names.in.empty() || !names.out.empty();
    Publish({opened ? ModuleLinkState::Connected : ModuleLinkState::NotFound, std::move(names)});
}

void ModuleFollower::FindNow(std::function<void(std::optional<MidiPortNames>)> found) {
    {
        std::lock_guard lock(mutex_);
        findRequested_ = true;
        if (found) findWaiters_.push_back(std::move(found));
    }
    wake_.notify_all();
}

ModuleLinkStatus ModuleFollower::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void ModuleFollower::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // Wakes at least every lookInterval for a routine look, and earlier on a request or a
        // stop.
        wake_.wait_for(lock, stop, options_.lookInterval,
                       [this] { return lookRequested_ || findRequested_; });
        if (stop.stop_requested()) break;
        // Both flags are cleared together; when both were set, only the search runs, after listing
        // the devices afresh.
        const bool find = std::exchange(findRequested_, false);
        const bool force = std::exchange(lookRequested_, false);
        const std::uint64_t generation = generation_;
        lock.unlock();
        if (find) {
            port_.EnumerateDevices();
            Search(stop, generation);
        } else {
            Look(stop, force);
        }
        lock.lock();
    }
}

void ModuleFollower::Look(std::stop_token stop, bool force) {
    std::vector<std::string> inputs = port_.Backend().InputNames();
    std::vector<std::string> outputs = port_.Backend().OutputNames();
    FollowSituation situation;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // The first look always counts as a change; after that, an unchanged listing is skipped
        // unless forced, as after Start.
        const bool changed = !looked_ || inputs != lastInputs_ || outputs != lastOutputs_;
        if (!changed && !force) return;
        looked_ = true;
        lastInputs_ = inputs;
        lastOutputs_ = outputs;
        // The situation points at the local lists, which outlive every use of it in this call.
        situation = {status_.state, status_.names, &inputs, &outputs, true};
        generation = generation_;
    }
    port_.EnumerateDevices();
    if (options_.devicesChanged) options_.devicesChanged();
    switch (NextFollowMove(situation)) {
        case FollowMove::Stay:
            break;
        case FollowMove::Close: {
            // Holding openMutex_ and checking the generation again under it keeps a choice made
            // during the listing from being closed under it.
            std::lock_guard opening(openMutex_);
            {
                std::lock_guard lock(mutex_);
                if (generation != generation_) return;
            }
            CloseBoth();
            Publish({ModuleLinkState::Gone, situation.names});
            break;
        }
        case FollowMove::Reopen:
            // A reopen that fails on the output falls back to a search for the module.
            if (!Reopen(situation.names, generation)) Search(stop, generation);
            break;
        case FollowMove::Search:
            Search(stop, generation);
            break;
    }
}

bool ModuleFollower::Reopen(const MidiPortNames& names, std::uint64_t generation) {
    std::lock_guard opening(openMutex_);
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return true;  // the user's choice stands
    }
    // Both are listed (that is why they are opened again). An input that is listed and still
    // cannot be opened is held by another program: said once, and the output opened all the
    // same, as the Midi Device dialog's choice does.
    if (!names.in.empty()) {
        const int in = port_.FindInputByName(names.in);
        const bool opened = in >= 0 && engine_.OpenInputQuietly(in) >= 0 && engine_.IsInputOpen();
        if (!opened && options_.warn) options_.warn(msg::kMidiInOpenFailed);
    }
    if (!names.out.empty()) {
        const int out = port_.FindOutputByName(names.out);
        // An output that cannot be found or opened closes both sides, the input included, and
        // reports failure so that Look searches instead.
        if (out < 0 || !engine_.OpenOutput(out)) {
            CloseBoth();
            return false;
        }
    }
    Publish({ModuleLinkState::Connected, names});
    return true;
}

void ModuleFollower::Search(std::stop_token stop, std::uint64_t generation) {
    std::stop_source search;
    MidiPortNames remembered;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        // Storing this search's stop source lets Choose stop it; the stop_callback below also ends
        // it when the follower thread is stopped.
        searchStop_ = search;
        remembered = status_.names;
    }
    // Ports chosen earlier are still awaited by their names when the search finds nothing.
    const ModuleLinkState empty = remembered.in.empty() && remembered.out.empty()
                                      ? ModuleLinkState::NotFound
                                      : ModuleLinkState::Gone;
    Publish({ModuleLinkState::Searching, remembered});
    std::optional<PortPair> found;
    {
        std::stop_callback ending(stop, [&search] { search.request_stop(); });
        found =
            FindModule(engine_, port_, std::nullopt, std::nullopt, search.get_token(), &openMutex_);
    }
    std::vector<std::function<void(std::optional<MidiPortNames>)>> waiters;
    bool current = false;
    {
        std::lock_guard lock(mutex_);
        waiters.swap(findWaiters_);
        // The waiters queued so far are all answered, with nullopt when the search was overtaken
        // or found nothing.
        current = generation == generation_;
    }
    std::optional<MidiPortNames> names;
    if (!current) {
        // A choice came meanwhile: it decides, and the ports are its own.
    } else if (found) {
        // found holds device indices, turned back into names through the port's tables.
        names = MidiPortNames{port_.InputName(static_cast<unsigned>(found->in)),
                              port_.OutputName(static_cast<unsigned>(found->out))};
        Publish({ModuleLinkState::Connected, *names});
    } else {
        Publish({empty, remembered});
    }
    // Waiters run on the follower thread after the mutex is released, so they may call back into
    // the follower.
    for (const auto& waiter : waiters) waiter(names);
}

void ModuleFollower::CloseBoth() {
    engine_.CloseInput();
    port_.CloseOutput();
}

void ModuleFollower::Publish(ModuleLinkStatus status) {
    {
        std::lock_guard lock(mutex_);
        // An equal status is not published again, so the listener hears only changes.
        if (status_ == status) return;
        status_ = status;
    }
    if (listener_) listener_(status);
}

}  // namespace veldo
