#include "AppSession.h"

#include "RealtimeKit.h"
#include "common/FileIo.h"
#include "common/UserDialogs.h"
#include "keymap/NoteTable.h"
#include "settings/OptionRules.h"

namespace veldo::gui {

AppSession::AppSession(const std::string& programFolder, MidiBackend& backend, UserDialogs& dialogs,
                       bool demo, EngineLimits limits)
    : profile_(programFolder + kSettingsFileName),
      settings_(LoadStartupSettings(profile_, programFolder)),
      port_(backend),
      engine_(port_, dialogs, limits),
      context_{programFolder, profile_, settings_, port_, engine_, dialogs, events_} {
    if (!demo) {
        ModuleFollower::Options options;
        options.devicesChanged = [this] { events_.OnDevicesChanged(); };
        options.warn = [&dialogs](std::string_view text) {
            dialogs.QueueMessage(text, MessageKind::Warning);
        };
        follower_ = std::make_unique<ModuleFollower>(
            engine_, port_, [this](const ModuleLinkStatus&) { events_.OnModuleLink(); }, options);
        context_.follower = follower_.get();
    }
    context_.demo = demo;
    context_.synth = &synth_;
    context_.playerOptions.broker = MakeThreadRealtime;
    context_.playThroughSynth = demo || settings_.playThroughSynth;
    context_.portNames = ReadMidiPortNames(profile_);
    port_.EnumerateDevices();
    ApplyEngineFolders(context_);
    ReloadNoteTable(context_);
}

AppSession::~AppSession() {
    follower_.reset();  // opens and closes no port from now on
    port_.SetPlayThrough(nullptr);
    engine_.SetObserver(nullptr);
    engine_.CloseInput();
}

void AppSession::ApplyEngineFolders(AppContext& app) {
    const Settings& s = app.settings;
    app.engine.SetBackupFolder(s.backupFolder);
    app.engine.SetServedFolders(s.kitFolder, s.patternFolder, s.songFolder, s.configureFolder);
}

void AppSession::EnsureOutput(AppContext& app) {
    if (app.playThroughSynth && app.synth) {
        for (const std::string& message :
             app.synth->Prepare(app.settings.soundfont, app.settings.audioDriver))
            app.dialogs.ShowMessage(message, MessageKind::Warning);
        app.port.SetPlayThrough(app.synth);
        return;
    }
    app.port.SetPlayThrough(nullptr);
    if (!app.port.OutputNeedsReopen()) return;
    const std::string& name = app.portNames.out;
    const int index = name.empty() ? app.settings.midiOut : app.port.FindOutputByName(name);
    if (index < 0) return;
    int used = index;
    app.engine.OpenOutput(index, &used);
    if (used >= 0) app.settings.midiOut = used;
}

void AppSession::ChoosePlayThrough(AppContext& app, bool synth) {
    app.playThroughSynth = synth && app.synth;
    if (app.playThroughSynth) {
        EnsureOutput(app);
    } else {
        app.port.SetPlayThrough(nullptr);
    }
}

const NoteTable& AppSession::ReloadNoteTable(AppContext& app) {
    ReadNoteTable(app.settings.configureFile, app.noteTable);
    return app.noteTable;
}

}  // namespace veldo::gui
