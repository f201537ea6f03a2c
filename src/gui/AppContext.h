#pragma once
// What the desktop app's windows share: the program folder, the settings, the MIDI port layer,
// the transfer engine and the user-dialog seam. Built once by main and handed to every window;
// nothing here is a global.

#include <string>

#include "midi/FileDumpSession.h"
#include "midi/MidiPort.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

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
};

}  // namespace veldo::gui
