#pragma once
// What the three option dialogs decide without a window: which MIDI ports the Midi Device
// dialog refuses and which port start-up prefers, the Path Setting values with their defaults,
// and the Customize flags as the settings file holds them.

#include <string>
#include <string_view>
#include <vector>

#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo {

namespace keys {
// The chosen ports' names, beside their indexes in section "MidiDevice": device numbers shift
// when devices come and go between runs, names do not.
inline constexpr char kMidiInName[] = "MidiInName";
inline constexpr char kMidiOutName[] = "MidiOutName";
}  // namespace keys

// ---- Midi Device ----------------------------------------------------------------------------

// A port whose name holds "VIRTUAL" in any letter case is never taken by the Midi Device dialog.
bool IsVirtualPortName(std::string_view name);

struct MidiPortNames {
    std::string in;
    std::string out;
    bool operator==(const MidiPortNames&) const = default;
};

MidiPortNames ReadMidiPortNames(const SettingsProfile& profile);
// Writes the names that are not empty.
bool WriteMidiPortNames(SettingsProfile& profile, const MidiPortNames& names);

// ---- Path Setting ---------------------------------------------------------------------------

struct PathSettingValues {
    std::string patternFolder;
    std::string kitFolder;
    std::string songFolder;
    std::string configureFolder;
    std::string configureFile;
    bool operator==(const PathSettingValues&) const = default;
};

// The program folder + "Upload/Ptn/", "Upload/Kit/", "Upload/Song/", "Upload/Map/" and
// "Upload/Map/Config001.map".
PathSettingValues DefaultPathSettings(const std::string& programFolder);
// The five stored values; one that is empty or names no existing path is its default. Nothing
// is written back.
PathSettingValues ReadPathSettings(const SettingsProfile& profile,
                                   const std::string& programFolder);
PathSettingValues PathSettingsOf(const Settings& settings);
void ApplyPathSettings(const PathSettingValues& values, Settings& settings);
// Writes the five keys of section "PathSetting".
bool WritePathSettings(SettingsProfile& profile, const PathSettingValues& values);
// The folder a browser answered, as the dialog keeps it: exactly one trailing '/'.
std::string BrowsedFolderValue(std::string_view chosen);

// ---- Customize ------------------------------------------------------------------------------

struct CustomizeFlags {
    bool isCoverOrg = false;
    bool isRemPtnFiles = true;
    bool isRemSongFiles = true;
    bool isRemKitFiles = true;
    bool isRemMapFiles = true;
    bool isGetFileInfo = true;
    bool operator==(const CustomizeFlags&) const = default;
};

// The six stored flags over their defaults (the file, not the live values, is what the dialog
// starts from).
CustomizeFlags ReadCustomizeFlags(const SettingsProfile& profile);
CustomizeFlags CustomizeFlagsOf(const Settings& settings);
void ApplyCustomizeFlags(const CustomizeFlags& flags, Settings& settings);

}  // namespace veldo
