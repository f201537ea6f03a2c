#pragma once
// The desktop program's shared objects: the core's ProgramSession (settings, port, engine, note
// table, port names) with what only the desktop has beside it, the built-in drum synth and the
// engine's notifications as Qt signals, handed out as one AppContext. main builds one; tests
// build one over a temporary program folder, a loopback cable and scripted dialogs.

#include <string>

#include "AppContext.h"
#include "EngineEvents.h"
#include "midi/EngineLimits.h"
#include "midi/MidiBackend.h"
#include "session/ProgramSession.h"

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

    // The session's ApplyEngineFolders, for the windows that change the folders.
    static void ApplyEngineFolders(AppContext& app);
    // The session's ReloadNoteTable: the ConfigureFile setting's mapping, or the table as it was
    // when that file is missing or cannot be read.
    static const NoteTable& ReloadNoteTable(AppContext& app);
    // The players' and auditions' output: the built-in drum synth when they play through it
    // (loaded, or its soundfont and sound system brought up to the settings, each problem told
    // once); else the module's output, opened again by its name when it must be
    // (ProgramSession::EnsureModuleOutput). An open port whose devices stay as they were is
    // not opened again: under JACK that blocks up to a second and cuts the notes still on
    // their way.
    static void EnsureOutput(AppContext& app);
    // Makes the players and auditions play through the synth or the module's output from now
    // on (the synth is loaded at once).
    static void ChoosePlayThrough(AppContext& app, bool synth);

    SynthHost& Synth() { return synth_; }

private:
    ProgramSession program_;
    SynthHost synth_;  // outlives the players: the windows go before the session
    EngineEvents events_;
    AppContext context_;
};

}  // namespace veldo::gui
