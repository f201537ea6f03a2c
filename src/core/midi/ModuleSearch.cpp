/*
 * Finds the module by opening and probing input/output pairs. PairsToProbe fixes the order, and
 * FindModule walks it, keeping one input open across consecutive pairs that share it. When
 * `openLock` is given it is held only while a pair is opened or the ports closed, and released
 * before each probe, so another thread can open ports while a probe runs.
 */
#include "midi/ModuleSearch.h"

#include <cctype>

#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "settings/OptionRules.h"

namespace veldo {

namespace {

// The client part of a port name, without the "-NN" of a program's second client.
std::string_view ClientOf(std::string_view name) {
    // Example: "vsim-01:vsim" gives client "vsim-01", whose all-digit tail "01" is dropped, giving
    // "vsim". A trailing "-" with nothing after it is kept. A name without ':' is its own client.
    std::string_view client = name.substr(0, name.find(':'));
    const std::size_t dash = client.rfind('-');
    if (dash != std::string_view::npos && dash + 1 < client.size()) {
        bool digits = true;
        for (char c : client.substr(dash + 1))
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) client = client.substr(0, dash);
    }
    return client;
}

}  // namespace

bool PortNamesMatch(std::string_view input, std::string_view output) {
    if (input.empty() || output.empty()) return false;
    if (input == output) return true;
    // Names without a client part match only when equal, which the line above has already handled.
    if (input.find(':') == std::string_view::npos || output.find(':') == std::string_view::npos)
        return false;
    const std::string_view a = ClientOf(input);
    // A name starting with ':' has an empty client and never matches.
    return !a.empty() && a == ClientOf(output);
}

std::vector<PortPair> PairsToProbe(const std::vector<std::string>& inputs,
                                   const std::vector<std::string>& outputs,
                                   std::optional<int> onlyIn, std::optional<int> onlyOut) {
    std::vector<PortPair> matching;
    std::vector<PortPair> rest;
    for (int in = 0; in < static_cast<int>(inputs.size()); ++in) {
        if (onlyIn && in != *onlyIn) continue;
        if (inputs[in].empty() || IsVirtualPortName(inputs[in])) continue;
        for (int out = 0; out < static_cast<int>(outputs.size()); ++out) {
            if (onlyOut && out != *onlyOut) continue;
            if (outputs[out].empty() || IsVirtualPortName(outputs[out])) continue;
            (PortNamesMatch(inputs[in], outputs[out]) ? matching : rest).push_back({in, out});
        }
    }
    // Matching pairs come first, then the rest, each group still in port order.
    matching.insert(matching.end(), rest.begin(), rest.end());
    return matching;
}

std::optional<PortPair> FindModule(FileDumpSession& engine, MidiPort& port,
                                   std::optional<int> onlyIn, std::optional<int> onlyOut,
                                   std::stop_token stop, std::mutex* openLock) {
    std::unique_lock<std::mutex> held;
    // Takes the lock before checking the stop, so a stop is seen under the lock. On a stop the
    // lock stays held until the function returns.
    const auto hold = [&] {
        if (openLock) held = std::unique_lock(*openLock);
        return !stop.stop_requested();
    };
    int openIn = -1;
    for (const PortPair& pair :
         PairsToProbe(port.InputNames(), port.OutputNames(), onlyIn, onlyOut)) {
        if (!hold()) return std::nullopt;
        if (pair.in != openIn) {
            // The input counts as open only if the call answers this pair's index and the engine
            // reports it open; otherwise this pair is skipped.
            openIn =
                engine.OpenInputQuietly(pair.in) == pair.in && engine.IsInputOpen() ? pair.in : -1;
            if (openIn < 0) {
                held = {};
                continue;
            }
        }
        const bool opened = engine.OpenOutput(pair.out);
        // Released before the probe, which may last up to kSearchProbeSends intervals.
        held = {};
        if (opened && engine.ProbeDeviceBriefly(kSearchProbeSends)) return pair;
    }
    // Nothing answered: both sides are closed, unless a stop leaves them to whoever stopped the
    // search.
    if (!hold()) return std::nullopt;
    engine.CloseInput();
    port.CloseOutput();
    return std::nullopt;
}

}  // namespace veldo
