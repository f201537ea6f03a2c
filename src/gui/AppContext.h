#pragma once
// What the desktop app's windows share: the program's session (settings, MIDI port layer,
// transfer engine, note table, port names) as references into it, the user-dialog seam and the
// engine's notifications as Qt signals. Built once by main and handed to every window; nothing
// here is a global.

#include <functional>
#include <string>

#include "keymap/NoteTable.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "player/PlayerRunner.h"
#include "session/ProgramSession.h"
#include "settings/OptionRules.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"
#include "synth/SynthHost.h"

namespace veldo::gui {

class EngineEvents;
class QtUserDialogs;

struct AppContext {
    AppContext(ProgramSession& program, EngineEvents& engineEvents)
        : session(program),
          programFolder(program.ProgramFolder()),
          profile(program.Profile()),
          settings(program.Values()),
          port(program.Port()),
          engine(program.Engine()),
          dialogs(program.Dialogs()),
          events(engineEvents),
          noteTable(program.Notes()),
          portNames(program.PortNames()),
          demo(program.IsDemo()) {}

    ProgramSession& session;
    std::string programFolder;
    SettingsProfile& profile;
    Settings& settings;
    MidiPort& port;
    FileDumpSession& engine;
    UserDialogs& dialogs;
    EngineEvents& events;
    // Shows the current local file of the device file pages (the status bar's "Full Path: ");
    // called with "" when there is none. Unset: nothing is shown.
    std::function<void(const std::string&)> publishPath = {};
    // The session's playback note table.
    NoteTable& noteTable;
    // The pattern channel, 1 to 16: set in the pattern editor, played by both players.
    int patternChannel = 10;
    // The session's names of the chosen MIDI ports, remembered beside their indexes.
    MidiPortNames& portNames;
    // `veldo --demo`: the built-in simulated module is the MIDI device.
    bool demo = false;
    // The built-in drum synth (none: the players only have the module's MIDI output), and
    // whether the players and auditions play through it now: the PlayThrough setting, or always
    // in the demo, whose module makes no sound.
    SynthHost* synth = nullptr;
    bool playThroughSynth = false;
    // How the players' threads ask for real-time priority.
    PlayerOptions playerOptions{};
};

}  // namespace veldo::gui
