#pragma once
// --in and --out: a port given as an index of `ports`, as a name compared exactly, or "auto";
// without the option, the stored port when it is there, else "auto".

#include <functional>
#include <optional>
#include <string>

#include "Cli.h"
#include "session/ProgramSession.h"

namespace veldo::cli {

// "auto": the port is found by the search for the module (midi/ModuleSearch.h).
inline constexpr int kSearchPort = kSearchForModule;

// The port `option` names among `count` ports (`nameOf` gives each name), kSearchPort for
// "auto". Without the option, the stored port as every program takes it (StoredPortIndex): the
// one listed under `storedName` when a name is stored, else `storedIndex` when a port of that
// index is listed; kSearchPort when it is not there. -1, after "No such MIDI port: " on the
// console, when the option names none.
int ChoosePort(const Console& console, const std::optional<std::string>& option, int storedIndex,
               const std::string& storedName, unsigned count,
               const std::function<std::string(unsigned)>& nameOf);

}  // namespace veldo::cli
