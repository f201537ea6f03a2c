#pragma once
// The program folder: where Cnfg_Pro.ini, the Upload folders and the Backup folder live. It is
// the --home option when given, else VELDO_HOME when set and not empty, else the executable's
// own folder when it is writable (a portable install), else $XDG_DATA_HOME/veldo/ (by default
// ~/.local/share/veldo/). Folder strings use '/' and end in '/'.

#include <functional>
#include <optional>
#include <string>

namespace veldo {

// What the choice depends on, gathered so that the rule itself has no side effects.
struct ProgramFolderInputs {
    std::optional<std::string> homeOption;   // --home
    std::optional<std::string> veldoHome;    // $VELDO_HOME
    std::string exeFolder;                   // the executable's folder, empty when unknown
    std::optional<std::string> xdgDataHome;  // $XDG_DATA_HOME
    std::optional<std::string> userHome;     // $HOME
    std::string currentFolder;               // what relative paths are taken against
    std::function<bool(const std::string&)> isWritable;
};

// The rule above. An empty option or variable counts as not given; a relative XDG_DATA_HOME is
// ignored, as the XDG rules ask. Relative paths are made absolute against currentFolder.
std::string ChooseProgramFolder(const ProgramFolderInputs& inputs);

// `path` as a folder string: absolute against `currentFolder`, without "." and ".." parts,
// ending in '/'.
std::string AsFolderPath(const std::string& path, const std::string& currentFolder);

// The rule over this process: the environment, /proc/self/exe and the current folder. A
// chosen XDG folder is created (with its parents), since nothing else would ever make it.
std::string ResolveProgramFolder(const std::optional<std::string>& homeOption);

// A first run in `programFolder` (no settings file there yet) gets the "Upload" folder that an
// installation of the program puts beside it, so that start-up can make the four data folders
// beneath it (start-up makes one folder level only). A folder that already holds settings is
// left as it is.
void PrepareFirstRun(const std::string& programFolder);

}  // namespace veldo
