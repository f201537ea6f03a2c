#pragma once
// The process-wide settings values, the sections and keys of Cnfg_Pro.ini, and how the values
// are loaded at start-up and written back when the program exits.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/SettingsProfile.h"

namespace veldo {

// Every section and key of the settings file.
namespace keys {
inline constexpr char kPathSetting[] = "PathSetting";
inline constexpr char kPatternFolder[] = "PatternFolder";
inline constexpr char kKitFolder[] = "KitFolder";
inline constexpr char kSongFolder[] = "SongFolder";
inline constexpr char kConfigureFolder[] = "ConfigureFolder";
inline constexpr char kConfigureFile[] = "ConfigureFile";
inline constexpr char kFolderForPlaySongs[] = "FolderForPlaySongs";

inline constexpr char kMidiDevice[] = "MidiDevice";
inline constexpr char kMidiIn[] = "MidiIn";
inline constexpr char kMidiOut[] = "MidiOut";

inline constexpr char kCustomize[] = "Customize";
inline constexpr char kIsGetFileInfo[] = "IsGetFileInfo";
inline constexpr char kIsCoverOrg[] = "IsCoverOrg";
inline constexpr char kIsRemPtnFiles[] = "IsRemPtnFiles";
inline constexpr char kIsRemSongFiles[] = "IsRemSongFiles";
inline constexpr char kIsRemKitFiles[] = "IsRemKitFiles";
inline constexpr char kIsRemMapFiles[] = "IsRemMapFiles";

// The built-in drum synth: what the players play through, its soundfont and sound system.
inline constexpr char kSound[] = "Sound";
inline constexpr char kPlayThrough[] = "PlayThrough";
inline constexpr char kSoundfont[] = "Soundfont";
inline constexpr char kAudioDriver[] = "AudioDriver";

inline constexpr char kBackup[] = "Backup";
inline constexpr char kSaveFolder[] = "SaveFolder";
inline constexpr char kIsCustom[] = "IsCustom";
inline constexpr char kDisplayIndex[] = "DisplayIndex";

// Where the file lists and the editor of each device file page share the page: the heights of
// the two parts in logical pixels, "lists,editor", one key per page in page order.
inline constexpr char kWindow[] = "Window";
inline constexpr std::array<const char*, 4> kPageSplitKeys = {"PatternSplit", "SongSplit",
                                                              "KitSplit", "ConfigurationSplit"};

// The remembered local file lists of the four device file pages, keys "1" to "n".
inline constexpr char kKit[] = "Kit";
inline constexpr char kPattern[] = "Pattern";
inline constexpr char kSong[] = "Song";
inline constexpr char kKeyConfiguration[] = "Key Configuration";
}  // namespace keys

// The settings file and the default folders, relative to the program folder.
inline constexpr char kSettingsFileName[] = "Cnfg_Pro.ini";
inline constexpr char kDefaultPatternFolder[] = "Upload/Ptn/";
inline constexpr char kDefaultKitFolder[] = "Upload/Kit/";
inline constexpr char kDefaultSongFolder[] = "Upload/Song/";
inline constexpr char kDefaultConfigureFolder[] = "Upload/Map/";
inline constexpr char kDefaultConfigureFileName[] = "Config001.map";
inline constexpr char kBackupFolderName[] = "Backup/";
inline constexpr std::uint32_t kStartupTempo = 100;
// The values of "PlayThrough".
inline constexpr char kPlayThroughModule[] = "Module";
inline constexpr char kPlayThroughSynth[] = "Synth";

// The live configuration: loaded at start-up, changed by the dialogs and pages, written back at
// exit. Members start at their compiled-in values.
struct Settings {
    std::string patternFolder;
    std::string kitFolder;
    std::string songFolder;
    std::string configureFolder;
    std::string configureFile;  // full path of a .map file
    std::string backupFolder;   // program folder + "Backup/", not stored

    int midiIn = 0;  // selected MIDI device indexes; below 0 not written at exit
    int midiOut = 0;
    // What start-up opens: the stored index, or -1 when the key is missing (nothing to open).
    int openMidiIn = -1;
    int openMidiOut = -1;

    std::uint32_t tempo = kStartupTempo;  // playback tempo, beats per minute

    // The players and auditions play through the built-in drum synth instead of the module's
    // MIDI output (file transfers always use the module's ports).
    bool playThroughSynth = false;
    std::string soundfont;    // "": the system's General MIDI soundfont
    std::string audioDriver;  // "": the first sound system that opens

    bool isGetFileInfo = true;
    bool isCoverOrg = false;  // overwrite existing local files without asking
    bool isRemPtnFiles = true;
    bool isRemSongFiles = true;
    bool isRemKitFiles = true;
    bool isRemMapFiles = true;

    std::string fullPathText;  // the current local file the pages publish
};

// Start-up: the Customize flags (their defaults, then the stored values), the MIDI indexes,
// the data folders (a stored path that no longer exists falls back to its default), the data
// folders and the backup folder created when missing (one level only: without an Upload
// folder the data folders stay missing), and the MIDI indexes to open.
Settings LoadStartupSettings(const SettingsProfile& profile, const std::string& programFolder);

// Writes the six Customize flags in the file's order.
bool WriteCustomize(SettingsProfile& profile, const Settings& settings);

// Writes section "Sound": PlayThrough, Soundfont and AudioDriver (an empty value stands for
// the default).
bool WriteSound(SettingsProfile& profile, const Settings& settings);

// The paths remembered in `section`, in the order the keys stand in the file, leaving out
// files that no longer exist.
std::vector<std::string> ReadRememberedFiles(const SettingsProfile& profile, const char* section);
// Writes `paths` to `section` as the keys "1" to "n"; an empty list writes nothing.
bool WriteRememberedFiles(SettingsProfile& profile, const char* section,
                          const std::vector<std::string>& paths);

// The Song page's folder for playing songs: the stored folder, or the program folder +
// "Upload/Ptn/" when that is empty or no existing folder (not written back).
std::string ReadFolderForPlaySongs(const SettingsProfile& profile,
                                   const std::string& programFolder);
// The Backup page's save folder: the stored folder, or the program folder + "Backup/" when
// that is empty or no existing folder, which is then written back at once.
std::string ReadBackupSaveFolder(SettingsProfile& profile, const std::string& programFolder);

// The heights stored under `key` of section "Window": two positive numbers, else nothing.
std::vector<int> ReadPageSplit(const SettingsProfile& profile, const char* key);

// What the pages hold at exit and write to the settings file.
struct ExitState {
    // The local lists of the four device file pages, in page order (FileKind::page).
    std::array<std::vector<std::string>, 4> localFiles;
    std::string folderForPlaySongs;
    bool backupIsCustom = false;
    std::string backupSaveFolder;  // the folder shown on the Backup page
    int backupDisplayIndex = 0;
    // The names of the chosen MIDI ports, beside their indexes ("MidiInName", "MidiOutName");
    // empty: not written.
    std::string midiInName;
    std::string midiOutName;
    // Each device file page's split (ReadPageSplit); empty: not written.
    std::array<std::vector<int>, 4> pageSplits;
};

// The exit rebuild: a fresh file holding the Customize flags, then what the pages write as they
// close (Kit list, Pattern list, MIDI indexes and data folders, Song list and folder for playing
// songs, Key Configuration list, Backup values), each list only when its remember flag is set,
// section "Sound" when any of its values differs from its default, and section "Window" with
// the pages' splits.
// Replaces the file in one atomic step; false, with the old file kept, when that fails.
bool WriteSettingsAtExit(SettingsProfile& profile, const Settings& settings, const ExitState& pages,
                         const std::string& programFolder);

}  // namespace veldo
