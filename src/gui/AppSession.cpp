/*
 * Builds the program session and its context, wires device and link notifications into the engine
 * events outside the demo, and chooses between the drum synth and the module's MIDI output for
 * playback. EnsureOutput and ChoosePlayThrough set the port's play-through target, which the
 * destructor clears before the synth goes.
 */
#include "AppSession.h"

#include "RealtimeKit.h"
#include "common/UserDialogs.h"

namespace veldo::gui {

AppSession::AppSession(const std::string& programFolder, MidiBackend& backend, UserDialogs& dialogs,
                       bool demo, EngineLimits limits)
    : program_(programFolder, backend, dialogs, {.demo = demo, .limits = limits}),
      context_(program_, events_) {
    // Only a real backend is followed for device and module link changes.
    if (!demo) {
        ModuleFollower::Options options;
        options.devicesChanged = [this] { events_.OnDevicesChanged(); };
        options.warn = [&dialogs](std::string_view text) {
            dialogs.QueueMessage(text, MessageKind::Warning);
        };
        program_.Follow([this](const ModuleLinkStatus&) { events_.OnModuleLink(); }, options);
    }
    context_.synth = &synth_;
    context_.playerOptions.broker = MakeThreadRealtime;
    context_.playThroughSynth = demo || program_.Values().playThroughSynth;
}

AppSession::~AppSession() {
    program_.StopFollowing();  // opens and closes no port from now on
    // Nothing the engine or the players reach may outlive its target: the synth and the
    // notifications go before the session.
    program_.Port().SetPlayThrough(nullptr);
    program_.Engine().SetObserver(nullptr);
    program_.Engine().CloseInput();
}

void AppSession::ApplyEngineFolders(AppContext& app) { app.session.ApplyEngineFolders(); }

const NoteTable& AppSession::ReloadNoteTable(AppContext& app) {
    return app.session.ReloadNoteTable();
}

void AppSession::EnsureOutput(AppContext& app) {
    // Prepare's problems are shown as warnings, and the port is pointed at the synth host even
    // then; its SendShort drops messages while no synth is loaded.
    if (app.playThroughSynth && app.synth) {
        for (const std::string& message :
             app.synth->Prepare(app.settings.soundfont, app.settings.audioDriver))
            app.dialogs.ShowMessage(message, MessageKind::Warning);
        app.port.SetPlayThrough(app.synth);
        return;
    }
    app.port.SetPlayThrough(nullptr);
    app.session.EnsureModuleOutput();
}

void AppSession::ChoosePlayThrough(AppContext& app, bool synth) {
    // Asking for the synth when there is none falls back to the module: playThroughSynth stays
    // false.
    app.playThroughSynth = synth && app.synth;
    if (app.playThroughSynth) {
        EnsureOutput(app);
    } else {
        // Turning the synth off only clears the target; the module's output is brought up at the
        // next EnsureOutput.
        app.port.SetPlayThrough(nullptr);
    }
}

}  // namespace veldo::gui
