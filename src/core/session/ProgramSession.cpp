/*
 * Builds a program's start-up state in a fixed order: settings read from the folder, devices
 * listed, engine folders set, note table loaded. The chosen ports are then tracked both as indexes
 * and as names, so the settings written at exit remember ports by name. In the demo, device 0 is
 * forced for the run, but the exit writes back the ports that were stored before it. The follower,
 * once made, reports link changes that NoteModuleLink turns into chosen ports.
 */
#include "session/ProgramSession.h"

#include <algorithm>
#include <utility>

#include "common/UserDialogs.h"
#include "settings/FileKinds.h"

namespace veldo {

int StoredPortIndex(const std::vector<std::string>& names, int storedIndex,
                    const std::string& storedName) {
    // A stored name wins over the index. With names {"A","B"}, index 1 and name "C", the result is
    // kSearchForModule, not 1.
    if (!storedName.empty()) {
        const auto found = std::find(names.begin(), names.end(), storedName);
        return found == names.end() ? kSearchForModule : static_cast<int>(found - names.begin());
    }
    // With index -1 and no name (keys missing), this test fails and the module is searched for.
    if (storedIndex >= 0 && static_cast<std::size_t>(storedIndex) < names.size())
        return storedIndex;
    return kSearchForModule;
}

ProgramSettings LoadProgramSettings(std::string programFolder) {
    ProgramSettings program{std::move(programFolder), {}, {}, {}};
    // The profile's path must be set before LoadStartupSettings and ReadMidiPortNames read through
    // it.
    program.profile.SetPathName((program.programFolder + kSettingsFileName).c_str());
    program.settings = LoadStartupSettings(program.profile, program.programFolder);
    program.portNames = ReadMidiPortNames(program.profile);
    return program;
}

ProgramSession::ProgramSession(std::string programFolder, MidiBackend& backend,
                               UserDialogs& dialogs, ProgramSessionOptions options)
    : ProgramSession(LoadProgramSettings(std::move(programFolder)), backend, dialogs,
                     std::move(options)) {}

ProgramSession::ProgramSession(ProgramSettings program, MidiBackend& backend, UserDialogs& dialogs,
                               ProgramSessionOptions options)
    : dialogs_(dialogs),
      demo_(options.demo),
      program_(std::move(program)),
      storedPortNames_(program_.portNames),
      port_(backend),
      engine_(port_, dialogs, options.limits) {
    // Only the run's indexes change; openMidiIn and openMidiOut keep the stored values that
    // WriteSettingsAtExit writes back.
    if (demo_) {
        // The built-in module is the one device of both lists.
        program_.settings.midiIn = 0;
        program_.settings.midiOut = 0;
    }
    // The devices are listed before anything resolves or opens a port by index or by name.
    port_.EnumerateDevices();
    ApplyEngineFolders();
    ReloadNoteTable();
}

ProgramSession::~ProgramSession() {
    // The follower goes first, since it opens ports on the engine and port. Clearing play-through
    // and the observer stops callbacks into objects about to be destroyed, and only then is the
    // input closed.
    follower_.reset();
    port_.SetPlayThrough(nullptr);
    engine_.SetObserver(nullptr);
    engine_.CloseInput();
}

ModuleFollower* ProgramSession::Follow(ModuleFollower::Listener listener,
                                       ModuleFollower::Options options) {
    if (demo_) return nullptr;
    // The follower is made once, so the listener and options of any later call are ignored.
    if (!follower_)
        follower_ = std::make_unique<ModuleFollower>(engine_, port_, std::move(listener), options);
    return follower_.get();
}

void ProgramSession::OpenStartupPorts() {
    if (demo_) {
        OpenInput(0);
        OpenOutput(0);
        return;
    }
    // Outside the demo, with no follower, nothing is opened at start.
    if (!follower_) return;
    const Settings& s = program_.settings;
    follower_->Start(StartupModuleNames(port_.InputNames(), port_.OutputNames(), s.openMidiIn,
                                        s.openMidiOut, program_.portNames));
}

void ProgramSession::NoteModuleLink(const ModuleLinkStatus& status) {
    // An empty MidiPortNames means no port name was ever stored on either side.
    if (status.state == ModuleLinkState::NotFound && program_.portNames == MidiPortNames{}) {
        // No module found, and a side that was never chosen stays so: the next start looks for
        // the module again, rather than taking the first port as if it had been chosen.
        if (program_.settings.openMidiIn < 0) program_.settings.midiIn = -1;
        if (program_.settings.openMidiOut < 0) program_.settings.midiOut = -1;
        return;
    }
    if (status.state != ModuleLinkState::Connected) return;
    const auto indexOf = [](const std::vector<std::string>& names, const std::string& name) {
        const auto it = std::find(names.begin(), names.end(), name);
        // -1 when the follower's port name is not in the current list.
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    };
    if (!status.names.in.empty()) {
        program_.portNames.in = status.names.in;
        program_.settings.midiIn = indexOf(port_.InputNames(), status.names.in);
    }
    if (!status.names.out.empty()) {
        program_.portNames.out = status.names.out;
        program_.settings.midiOut = indexOf(port_.OutputNames(), status.names.out);
    }
}

void ProgramSession::ApplyEngineFolders() {
    engine_.SetBackupFolder(program_.settings.backupFolder);
    // Reads the folder setting through the pointer to member that the kind table holds.
    const auto folder = [this](FileKindId id) { return program_.settings.*FileKindOf(id).folder; };
    engine_.SetServedFolders(folder(FileKindId::Kit), folder(FileKindId::Pattern),
                             folder(FileKindId::Song), folder(FileKindId::Configuration));
}

const NoteTable& ProgramSession::ReloadNoteTable() {
    ReadNoteTable(program_.settings.configureFile, noteTable_);
    return noteTable_;
}

bool ProgramSession::OpenInput(int index) {
    // The requested index is stored first, so a failed open still leaves it chosen for the next
    // start; a non-negative return from the engine replaces it with the index actually used.
    program_.settings.midiIn = index;
    const int used = engine_.OpenInput(index);
    if (used >= 0) program_.settings.midiIn = used;
    program_.portNames.in = port_.InputName(static_cast<unsigned>(program_.settings.midiIn));
    return engine_.IsInputOpen();
}

bool ProgramSession::OpenOutput(int index) {
    program_.settings.midiOut = index;
    // The engine may change `used` when it resolves the device again; otherwise it stays the
    // requested index.
    int used = index;
    const bool opened = engine_.OpenOutput(index, &used);
    if (used >= 0) program_.settings.midiOut = used;
    program_.portNames.out = port_.OutputName(static_cast<unsigned>(program_.settings.midiOut));
    return opened;
}

void ProgramSession::EnsureModuleOutput() {
    if (!port_.OutputNeedsReopen()) return;
    const std::string& name = program_.portNames.out;
    // The remembered name takes precedence over the index, so a reordered device list still
    // reaches the same module.
    const int index = name.empty() ? program_.settings.midiOut : port_.FindOutputByName(name);
    if (index < 0) return;
    int used = index;
    engine_.OpenOutput(index, &used);
    if (used >= 0) program_.settings.midiOut = used;
}

bool ProgramSession::WriteSettingsAtExit(ExitState pages) {
    // Working on copies keeps the demo's substitution out of the live settings.
    Settings values = program_.settings;
    MidiPortNames names = program_.portNames;
    if (demo_) {
        // As stored before the run: -1 for a key that was missing, which stays missing.
        values.midiIn = program_.settings.openMidiIn;
        values.midiOut = program_.settings.openMidiOut;
        names = storedPortNames_;
    }
    pages.midiInName = names.in;
    pages.midiOutName = names.out;
    return veldo::WriteSettingsAtExit(program_.profile, values, pages, program_.programFolder);
}

}  // namespace veldo
