#pragma once
// --in and --out: a port given as an index of `ports` or as a name compared exactly.

#include <functional>
#include <optional>
#include <string>

#include "Cli.h"

namespace veldo::cli {

// The port `option` names among `count` ports (`nameOf` gives each name), or `stored` (the
// setting's index) without the option. -1, after "No such MIDI port: " on the console, when
// the option names none.
int ChoosePort(const Console& console, const std::optional<std::string>& option, int stored,
               unsigned count, const std::function<std::string(unsigned)>& nameOf);

}  // namespace veldo::cli
