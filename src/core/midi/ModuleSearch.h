#pragma once
// Finding the module among the MIDI ports: every input/output pair is opened in turn and given
// a brief device probe; the first pair whose module answers is the module's. Pairs whose names
// match each other (the two ports of one device) are tried first, then the rest, each group in
// port order. Ports of a virtual device are never tried.

#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace veldo {

class FileDumpSession;
class MidiPort;

struct PortPair {
    int in = -1;
    int out = -1;
    bool operator==(const PortPair&) const = default;
};

// Whether an input and an output name the same device: equal names, or the same client before
// the first ':' once a "-NN" that the MIDI system adds to a second client of one program is
// taken off ("vsim-01:vsim" and "vsim:vsim" under JACK).
bool PortNamesMatch(std::string_view input, std::string_view output);

// The pairs to try, in order. `onlyIn`/`onlyOut` fix one side when the user named it.
std::vector<PortPair> PairsToProbe(const std::vector<std::string>& inputs,
                                   const std::vector<std::string>& outputs,
                                   std::optional<int> onlyIn = std::nullopt,
                                   std::optional<int> onlyOut = std::nullopt);

// How many probes each pair gets: the module answers the first; a pair that stays silent costs
// this many probe intervals.
inline constexpr int kSearchProbeSends = 4;

// Tries the pairs on `engine` (whose port is `port`); the first that answers stays open and is
// returned. None: nothing is left open.
//
// `stop` ends the search before its next pair, leaving the ports to whoever stopped it (a pair
// whose probe was under way may still be returned); `openLock`, when given, is held while a
// pair is opened or the ports closed, and the stop is checked under it.
std::optional<PortPair> FindModule(FileDumpSession& engine, MidiPort& port,
                                   std::optional<int> onlyIn = std::nullopt,
                                   std::optional<int> onlyOut = std::nullopt,
                                   std::stop_token stop = {}, std::mutex* openLock = nullptr);

}  // namespace veldo
