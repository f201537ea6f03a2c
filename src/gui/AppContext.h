#pragma once
// What the desktop app's windows share: the program folder, the settings, the MIDI port layer,
// the transfer engine and the user-dialog seam. Built once by main and handed to every window;
// nothing here is a global.

#include <functional>
#include <string>

#include "keymap/NoteTable.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "midi/ModuleFollower.h"
#include "player/PlayerRunner.h"
#include "settings/OptionRules.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"
#include "synth/SynthHost.h"

namespace veldo::gui {

class EngineEvents;
class QtUserDialogs;

struct AppContext {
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
    // The playback note table, loaded from the ConfigureFile setting when that file exists; the
    // factory mapping's until one does.
    NoteTable noteTable = DefaultNoteTable();
    // The pattern channel, 1 to 16: set in the pattern editor, played by both players.
    int patternChannel = 10;
    // The names of the chosen MIDI ports, remembered beside their indexes.
    MidiPortNames portNames{};
    // Follows the module through its ports coming and going; none in the demo, whose module
    // is always there.
    ModuleFollower* follower = nullptr;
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
