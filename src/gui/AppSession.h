#pragma once
// The desktop program's shared objects, built in start-up order and handed out as one
// AppContext: the settings store over <program folder>/Cnfg_Pro.ini, the settings values
// (data folders and the backup folder created when missing), the MIDI device tables over the
// chosen backend, the transfer engine (its backup and served folders set), the engine's
// notifications as Qt signals and the playback note table. main builds one; tests build one
// over a temporary program folder, a loopback cable and scripted dialogs.

#include <memory>
#include <string>

#include "AppContext.h"
#include "EngineEvents.h"
#include "midi/EngineLimits.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiBackend.h"
#include "midi/MidiPort.h"
#include "midi/ModuleFollower.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo::gui {

class AppSession {
public:
    // `programFolder` ends in '/'. `backend` and `dialogs` outlive the session. `demo`: the
    // backend is the built-in module, whose one device is chosen whatever the settings say.
    AppSession(const std::string& programFolder, MidiBackend& backend, UserDialogs& dialogs,
               bool demo = false, EngineLimits limits = {});
    // Stops the engine before anything it reports to goes away.
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    AppContext& Context() { return context_; }

    // The engine's folders from the settings: where pushed files go and where the files the
    // module asks for are looked up. Called again whenever the folders change.
    static void ApplyEngineFolders(AppContext& app);
    // Reloads the note table from the ConfigureFile setting and answers it; a file that is
    // missing or cannot be read leaves the table as it was (the factory mapping's at first).
    static const NoteTable& ReloadNoteTable(AppContext& app);
    // The players' and auditions' output: the built-in drum synth when they play through it
    // (loaded, or its soundfont and sound system brought up to the settings, each problem told
    // once); else the module's output, opened again when it is not open or its port has gone
    // (the device list changed since it was opened: the module unplugged and plugged back).
    // The device is looked up by the name it was chosen by, so a device that took its place in
    // the list is never played to; one that is gone leaves the output closed. An open port
    // whose devices stay as they were is not opened again: under JACK that blocks up to a
    // second and cuts the notes still on their way.
    static void EnsureOutput(AppContext& app);
    // Makes the players and auditions play through the synth or the module's output from now
    // on (the synth is loaded at once).
    static void ChoosePlayThrough(AppContext& app, bool synth);

    SynthHost& Synth() { return synth_; }

private:
    SettingsProfile profile_;
    Settings settings_;
    MidiPort port_;
    SynthHost synth_;  // outlives the players: the windows go before the session
    EngineEvents events_;
    FileDumpSession engine_;                    // after what it reports to, so it stops first
    std::unique_ptr<ModuleFollower> follower_;  // after the engine it opens ports on
    AppContext context_;
};

}  // namespace veldo::gui
