#pragma once
// The commands of veldoctl that play: play sends a pattern section or a song to the output
// port (or, with --out synth, to the built-in drum synth) as the desktop app's players do;
// export-midi writes the same run as a Standard MIDI File and render as a sound file.

#include <optional>
#include <string>

#include "Cli.h"
#include "common/Status.h"
#include "player/Schedule.h"
#include "session/ProgramSession.h"
#include "settings/Settings.h"

namespace veldo::cli {

struct PlayOptions {
    std::optional<std::string> section;   // patterns only: "A", "A Fill", "B", "B Fill"
    std::optional<int> tempo;             // default: the program tempo (100)
    std::optional<int> channel;           // default: the pattern channel (10)
    std::optional<int> kit;               // patterns only; default: the pattern's kit
    int loops = 1;                        // passes of the section, or times through the song
    std::optional<std::string> map;       // default: the ConfigureFile setting
    std::optional<std::string> patterns;  // songs only; default: the FolderForPlaySongs setting
};

// The program folder of --home, its settings file and the settings read from it, as every
// program reads them at start.
using Environment = ProgramSettings;
Environment LoadEnvironment(const GlobalOptions& global);

// The section of --section ("A", "A Fill", "B", "B Fill"); Main A when none is given.
int SectionOption(const std::optional<std::string>& label);

// The note table of --map, or of the ConfigureFile setting. The setting's file may be missing
// (the factory mapping plays then, as in the desktop app); a --map that cannot be read is an
// error.
Status LoadTable(const std::optional<std::string>& map, const Settings& settings, NoteTable& table);

// The run that play sends and export-midi writes for `file` (a pattern or a song, told by its
// mark). Answers kExitOk with `plan` filled, or the exit code after the messages.
int PlanFor(const GlobalOptions& global, const Console& console, const std::string& file,
            const PlayOptions& options, RunPlan& plan);

int PlayCommand(const GlobalOptions& global, const Console& console, const std::string& file,
                const PlayOptions& options);
// The output name of --out that plays through the built-in drum synth.
inline constexpr char kSynthOutput[] = "synth";

struct RenderOptions {
    std::optional<std::string> soundfont;  // default: the Soundfont setting, else the system's
    int rate = 48000;
};

int ExportMidiCommand(const GlobalOptions& global, const Console& console, const std::string& in,
                      const std::string& out, const PlayOptions& options);

int RenderCommand(const GlobalOptions& global, const Console& console, const std::string& in,
                  const std::string& out, const PlayOptions& options, const RenderOptions& render);

}  // namespace veldo::cli
