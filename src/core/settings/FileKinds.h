#pragma once
// The four kinds of file the module keeps, in one table: the extension of the program's files
// (also veldoctl's word for the kind), the prefix of the module's names, the folder setting
// that holds them with its default, the remembered local list of their page, and that page.
// Everything that tells the kinds apart (the pages, the names on the wire, the files the engine
// serves, the simulated module's store, veldoctl's kinds, the settings file) reads it here.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "settings/Settings.h"

namespace veldo {

enum class FileKindId { Kit, Pattern, Song, Configuration };

struct FileKind {
    FileKindId id;
    std::string_view extension;     // without the dot, lower case: "kit"
    std::string_view modulePrefix;  // the start of the module's names: Kit000
    int page;  // the device file page that shows it: 0 Pattern, 1 Song, 2 Kit, 3 Configuration
    const char* folderKey;  // the folder setting in section "PathSetting"
    std::string Settings::*folder;
    std::string_view defaultSubFolder;  // below the program folder, ending in '/'
    const char* rememberKey;            // the remember flag in section "Customize"
    bool Settings::*remember;
    const char* rememberedSection;  // where the page's local list is remembered
};

// In the module's own order (its listing: kits, patterns, songs, configurations).
inline constexpr std::array<FileKind, 4> kFileKinds = {{
    {FileKindId::Kit, "kit", "Kit", 2, keys::kKitFolder, &Settings::kitFolder, kDefaultKitFolder,
     keys::kIsRemKitFiles, &Settings::isRemKitFiles, keys::kKit},
    {FileKindId::Pattern, "ptn", "Ptn", 0, keys::kPatternFolder, &Settings::patternFolder,
     kDefaultPatternFolder, keys::kIsRemPtnFiles, &Settings::isRemPtnFiles, keys::kPattern},
    {FileKindId::Song, "song", "Song", 1, keys::kSongFolder, &Settings::songFolder,
     kDefaultSongFolder, keys::kIsRemSongFiles, &Settings::isRemSongFiles, keys::kSong},
    {FileKindId::Configuration, "map", "Config", 3, keys::kConfigureFolder,
     &Settings::configureFolder, kDefaultConfigureFolder, keys::kIsRemMapFiles,
     &Settings::isRemMapFiles, keys::kKeyConfiguration},
}};

const FileKind& FileKindOf(FileKindId id);
// The kind shown on device file page `page` (0 to 3), or null.
const FileKind* FileKindOnPage(int page);
// The kind whose extension is `extension` (without the dot, any letter case), or null.
const FileKind* FileKindForExtension(std::string_view extension);
// The kind of the extension of the file named at the end of `path` (after its last '.').
const FileKind* FileKindForPath(std::string_view path);
// The kind whose module prefix starts `name`, in any letter case, or null.
const FileKind* FileKindForModuleName(std::string_view name);

// "." + the extension: ".kit".
std::string DottedExtension(const FileKind& kind);

}  // namespace veldo
