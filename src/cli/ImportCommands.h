#pragma once
// veldoctl import-midi: the notes of a Standard MIDI File as one section of a pattern file.

#include <optional>
#include <string>

#include "Cli.h"

namespace veldo::cli {

struct ImportOptions {
    std::optional<std::string> section;  // "A", "A Fill", "B", "B Fill"; default "A"
    std::optional<int> channel = 10;     // nothing: every channel
    std::optional<std::string> map;      // default: the ConfigureFile setting
    std::optional<std::string> name;     // a new pattern's name
};

// When `out` is a pattern file, only the chosen section and its partner's length change;
// otherwise a new pattern is written with the MIDI file's first tempo. Left-out notes are
// reported on the error stream and the import goes on (exit 0); an import the pattern's rules
// refuse writes nothing (exit 1).
int ImportMidiCommand(const GlobalOptions& global, const Console& console, const std::string& in,
                      const std::string& out, const ImportOptions& options);

}  // namespace veldo::cli
