#pragma once
// What each program builds once at start and hands to what needs it: the settings store over
// <program folder>/Cnfg_Pro.ini, the settings values, the MIDI port over the program's backend,
// the transfer engine with its folders, the playback note table and the names of the chosen
// ports. It also holds the rule of which ports a program opens without being told, and writes
// its own part of the settings file at exit. The desktop app wraps it with its windows' objects
// (the drum synth, the engine's notifications as Qt signals); veldoctl uses it as it is.

#include <string>
#include <vector>

#include "keymap/NoteTable.h"
#include "midi/EngineLimits.h"
#include "midi/FileDumpSession.h"
#include "midi/MidiBackend.h"
#include "midi/MidiPort.h"
#include "midi/ModuleFollower.h"
#include "settings/OptionRules.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo {

class UserDialogs;

// A port index that names no port: the module is to be looked for among the ports
// (midi/ModuleSearch.h).
inline constexpr int kSearchForModule = -2;

// The port of one direction a program opens when nobody names one: the listed port of
// `storedName` when a name is stored, else `storedIndex` when a port of that index is listed.
// kSearchForModule when nothing was ever chosen (`storedIndex` -1 and no name: the keys are
// missing) or the chosen port is not listed (unplugged, renamed).
int StoredPortIndex(const std::vector<std::string>& names, int storedIndex,
                    const std::string& storedName);

// What a program reads from its folder at start: the settings store over
// <programFolder>Cnfg_Pro.ini, the settings values and the names of the chosen ports. Alone for
// what needs no MIDI system (veldoctl's export-midi, render and import-midi); inside a
// ProgramSession for the rest.
struct ProgramSettings {
    std::string programFolder;  // ends in '/'
    SettingsProfile profile;
    Settings settings;
    MidiPortNames portNames;
};

// Start-up's reading (the data folders and the backup folder created when missing).
ProgramSettings LoadProgramSettings(std::string programFolder);

struct ProgramSessionOptions {
    // `veldo --demo`: the backend is the built-in module, whose one device is chosen for this
    // run whatever the settings say; the ports stored before are what the settings file keeps.
    bool demo = false;
    EngineLimits limits = {};
};

class ProgramSession {
public:
    // Start-up: LoadProgramSettings, the devices listed, the engine's folders set and the note
    // table loaded. `programFolder` ends in '/'; `backend` and `dialogs` outlive the session.
    ProgramSession(std::string programFolder, MidiBackend& backend, UserDialogs& dialogs,
                   ProgramSessionOptions options = {});
    // The same over settings LoadProgramSettings has read already.
    ProgramSession(ProgramSettings program, MidiBackend& backend, UserDialogs& dialogs,
                   ProgramSessionOptions options = {});
    // Closes the input and stops the engine before the port goes.
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    const std::string& ProgramFolder() const { return program_.programFolder; }
    SettingsProfile& Profile() { return program_.profile; }
    Settings& Values() { return program_.settings; }
    const Settings& Values() const { return program_.settings; }
    MidiPort& Port() { return port_; }
    FileDumpSession& Engine() { return engine_; }
    UserDialogs& Dialogs() { return dialogs_; }
    // The names of the chosen ports, remembered beside their indexes.
    MidiPortNames& PortNames() { return program_.portNames; }
    const MidiPortNames& PortNames() const { return program_.portNames; }
    // The playback note table: the ConfigureFile setting's mapping once it has been read, the
    // factory mapping's until then.
    NoteTable& Notes() { return noteTable_; }
    bool IsDemo() const { return demo_; }

    // The engine's folders from the settings: where pushed files go and where the files the
    // module asks for are looked up. Called again whenever the folders change.
    void ApplyEngineFolders();
    // Reloads the note table from the ConfigureFile setting and answers it; a file that is
    // missing or cannot be read leaves the table as it was.
    const NoteTable& ReloadNoteTable();

    // Opens input `index` (re-resolved by name when the devices changed since they were
    // listed; "Open midi device in failed" when it cannot be opened). The settings' MidiIn
    // becomes the index used and the remembered input name that port's. False when the input
    // could not be opened; the port chosen stays remembered for the next start.
    bool OpenInput(int index);
    // The same for the output (no message: the caller reports).
    bool OpenOutput(int index);
    // Before the players send to the module: the output opened again when it must be
    // (MidiPort::OutputNeedsReopen), as the port of the remembered name, or of the selected
    // index when no name is remembered. A name no longer listed leaves the output closed, so
    // that a device that took its place in the list is never played to.
    void EnsureModuleOutput();

    // Plug and play (not in the demo, whose module is always there): the follower of the
    // module's ports, made once; `listener` and `options` as ModuleFollower takes them.
    ModuleFollower* Follow(ModuleFollower::Listener listener, ModuleFollower::Options options = {});
    // Null before Follow, in the demo, and after StopFollowing.
    ModuleFollower* Follower() { return follower_.get(); }
    // Stops the follower before what it reports to goes (it opens and closes no port after).
    void StopFollowing() { follower_.reset(); }
    // Start-up's ports: in the demo the built-in module's (device 0 of both lists); otherwise,
    // with a follower, the ports of the stored names (StartupModuleNames) are opened when listed
    // and awaited when not, and with none stored the module is looked for.
    void OpenStartupPorts();
    // What the follower opened becomes the chosen ports: their names, and as the indexes the
    // settings keep, where those names are listed now. With no module found, a side that was
    // never chosen (its key missing at start) gets the index -1, so that the exit leaves its
    // key missing and the next start looks again. Other states change nothing (ports gone stay
    // remembered by their names).
    void NoteModuleLink(const ModuleLinkStatus& status);

    // The exit rebuild of the settings file: the pages' part given in `pages` (its port names
    // are the session's to fill), the values and the chosen ports' names; in the demo the
    // ports stored before the run. False when the file could not be replaced.
    bool WriteSettingsAtExit(ExitState pages);

private:
    UserDialogs& dialogs_;
    bool demo_;
    ProgramSettings program_;
    NoteTable noteTable_ = DefaultNoteTable();
    // The names the settings file held before the demo chose its module for the run (the
    // indexes stored are the settings' openMidiIn and openMidiOut).
    MidiPortNames storedPortNames_;
    MidiPort port_;
    FileDumpSession engine_;                    // after the port it works on, so it stops first
    std::unique_ptr<ModuleFollower> follower_;  // after the engine it opens ports on
};

}  // namespace veldo
