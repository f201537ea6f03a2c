/*
 * Converts the three option dialogs' value groups to and from the settings profile and the live
 * Settings: MIDI port names, the five Path Setting values and the six Customize flags. Each group
 * has a Read from the profile, while paths and flags also have an Of that copies out of Settings
 * and an Apply that copies back. Ports and paths also have a Write. ReadPathSettings falls back to
 * DefaultPathSettings one value at a time, and BrowsedFolderValue normalises what a folder browser
 * returns.
 */
#include "settings/OptionRules.h"

#include <algorithm>
#include <cctype>

#include "common/FileIo.h"

namespace veldo {

bool IsVirtualPortName(std::string_view name) {
    std::string upper(name);
    // The copy is uppercased byte by byte through unsigned char, so bytes above 127 are never
    // passed to toupper as negative values. For example, "Virtual Raw MIDI" becomes "VIRTUAL RAW
    // MIDI" and matches.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper.find("VIRTUAL") != std::string::npos;
}

// A missing key reads as "", which WriteMidiPortNames then skips, so a name that was never stored
// stays missing.
MidiPortNames ReadMidiPortNames(const SettingsProfile& profile) {
    return {profile.GetString(keys::kMidiDevice, keys::kMidiInName, ""),
            profile.GetString(keys::kMidiDevice, keys::kMidiOutName, "")};
}

bool WriteMidiPortNames(SettingsProfile& profile, const MidiPortNames& names) {
    bool ok = true;
    // An empty name leaves its key as it is and keeps ok true.
    if (!names.in.empty())
        ok = profile.WriteString(keys::kMidiDevice, keys::kMidiInName, names.in.c_str());
    if (!names.out.empty())
        ok = profile.WriteString(keys::kMidiDevice, keys::kMidiOutName, names.out.c_str()) && ok;
    return ok;
}

PathSettingValues DefaultPathSettings(const std::string& programFolder) {
    // Parts are appended with no separator, so programFolder must already end in '/'. For example,
    // "/opt/veldo/" gives "/opt/veldo/Upload/Map/" and "/opt/veldo/Upload/Map/Config001.map".
    const std::string map = programFolder + kDefaultConfigureFolder;
    return {programFolder + kDefaultPatternFolder, programFolder + kDefaultKitFolder,
            programFolder + kDefaultSongFolder, map, map + kDefaultConfigureFileName};
}

PathSettingValues ReadPathSettings(const SettingsProfile& profile,
                                   const std::string& programFolder) {
    const PathSettingValues defaults = DefaultPathSettings(programFolder);
    const auto read = [&](const char* key, const std::string& fallback) {
        std::string value = profile.GetString(keys::kPathSetting, key, "");
        // The empty check comes first, so PathExists is only asked about a stored value. Because
        // the test is existence and not folder type, configureFile can name a file.
        return value.empty() || !PathExists(value) ? fallback : value;
    };
    // The braces fill the struct's members in declaration order, so this list must keep the order
    // patternFolder, kitFolder, songFolder, configureFolder, configureFile.
    return {read(keys::kPatternFolder, defaults.patternFolder),
            read(keys::kKitFolder, defaults.kitFolder),
            read(keys::kSongFolder, defaults.songFolder),
            read(keys::kConfigureFolder, defaults.configureFolder),
            read(keys::kConfigureFile, defaults.configureFile)};
}

PathSettingValues PathSettingsOf(const Settings& s) {
    return {s.patternFolder, s.kitFolder, s.songFolder, s.configureFolder, s.configureFile};
}

void ApplyPathSettings(const PathSettingValues& v, Settings& s) {
    s.patternFolder = v.patternFolder;
    s.kitFolder = v.kitFolder;
    s.songFolder = v.songFolder;
    s.configureFolder = v.configureFolder;
    s.configureFile = v.configureFile;
}

// Every key is written even after a failure, because each call stands left of "&& ok"; the result
// is false if any write failed.
bool WritePathSettings(SettingsProfile& profile, const PathSettingValues& v) {
    bool ok =
        profile.WriteString(keys::kPathSetting, keys::kPatternFolder, v.patternFolder.c_str());
    ok = profile.WriteString(keys::kPathSetting, keys::kKitFolder, v.kitFolder.c_str()) && ok;
    ok = profile.WriteString(keys::kPathSetting, keys::kSongFolder, v.songFolder.c_str()) && ok;
    ok = profile.WriteString(keys::kPathSetting, keys::kConfigureFolder,
                             v.configureFolder.c_str()) &&
         ok;
    ok = profile.WriteString(keys::kPathSetting, keys::kConfigureFile, v.configureFile.c_str()) &&
         ok;
    return ok;
}

std::string BrowsedFolderValue(std::string_view chosen) {
    std::string folder(chosen);
    // An empty choice stays empty, since back() below needs at least one character.
    if (folder.empty()) return folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.back() != '/') folder += '/';
    return folder;
}

CustomizeFlags ReadCustomizeFlags(const SettingsProfile& profile) {
    CustomizeFlags f;
    // Each member initializer of CustomizeFlags is the fallback for a missing or empty key.
    f.isCoverOrg = profile.GetBool(keys::kCustomize, keys::kIsCoverOrg, f.isCoverOrg);
    f.isRemPtnFiles = profile.GetBool(keys::kCustomize, keys::kIsRemPtnFiles, f.isRemPtnFiles);
    f.isRemSongFiles = profile.GetBool(keys::kCustomize, keys::kIsRemSongFiles, f.isRemSongFiles);
    f.isRemKitFiles = profile.GetBool(keys::kCustomize, keys::kIsRemKitFiles, f.isRemKitFiles);
    f.isRemMapFiles = profile.GetBool(keys::kCustomize, keys::kIsRemMapFiles, f.isRemMapFiles);
    f.isGetFileInfo = profile.GetBool(keys::kCustomize, keys::kIsGetFileInfo, f.isGetFileInfo);
    return f;
}

CustomizeFlags CustomizeFlagsOf(const Settings& s) {
    // These values follow CustomizeFlags' declaration order (isCoverOrg first), not the order of
    // the members in Settings.
    return {s.isCoverOrg,    s.isRemPtnFiles, s.isRemSongFiles,
            s.isRemKitFiles, s.isRemMapFiles, s.isGetFileInfo};
}

void ApplyCustomizeFlags(const CustomizeFlags& f, Settings& s) {
    s.isCoverOrg = f.isCoverOrg;
    s.isRemPtnFiles = f.isRemPtnFiles;
    s.isRemSongFiles = f.isRemSongFiles;
    s.isRemKitFiles = f.isRemKitFiles;
    s.isRemMapFiles = f.isRemMapFiles;
    s.isGetFileInfo = f.isGetFileInfo;
}

}  // namespace veldo
