/*
 * Finds the program folder. ResolveProgramFolder gathers this process's inputs (environment
 * variables, the executable's folder through /proc/self/exe, the current folder and an access()
 * writability test) into ProgramFolderInputs. It hands them to ChooseProgramFolder, which only
 * ranks them and calls AsFolderPath to normalise. Only afterwards does ResolveProgramFolder create
 * the folder, and only for the choices that nothing else would create. PrepareFirstRun is separate
 * and makes the Upload folder when no settings file is there yet.
 */
#include "settings/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "settings/Settings.h"

namespace veldo {

namespace {

bool Given(const std::optional<std::string>& value) { return value && !value->empty(); }

// This keeps an unset variable (nullopt) apart from one set to "", though Given treats both as not
// given.
std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string AsFolderPath(const std::string& path, const std::string& currentFolder) {
    std::filesystem::path p(path);
    // A relative path with no known current folder stays relative.
    if (p.is_relative() && !currentFolder.empty()) p = std::filesystem::path(currentFolder) / p;
    // For example, "/home/u/./x/../veldo" normalises to "/home/u/veldo", which becomes
    // "/home/u/veldo/". A path that already ends in '/' keeps that ending, so no second '/' is
    // added.
    std::string text = p.lexically_normal().generic_string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

std::string ChooseProgramFolder(const ProgramFolderInputs& in) {
    if (Given(in.homeOption)) return AsFolderPath(*in.homeOption, in.currentFolder);
    if (Given(in.veldoHome)) return AsFolderPath(*in.veldoHome, in.currentFolder);
    // isWritable may be an empty std::function, so it is tested before it is called.
    if (!in.exeFolder.empty() && in.isWritable && in.isWritable(in.exeFolder))
        return AsFolderPath(in.exeFolder, in.currentFolder);
    // front() is only reached once Given has shown the value is non-empty. A value not starting
    // with '/' falls through to $HOME.
    if (Given(in.xdgDataHome) && in.xdgDataHome->front() == '/')
        return AsFolderPath(*in.xdgDataHome + "/veldo", in.currentFolder);
    if (Given(in.userHome))
        return AsFolderPath(*in.userHome + "/.local/share/veldo", in.currentFolder);
    // No home at all: the executable's folder is the last place left.
    return in.exeFolder.empty() ? AsFolderPath(".", in.currentFolder)
                                : AsFolderPath(in.exeFolder, in.currentFolder);
}

std::string ResolveProgramFolder(const std::optional<std::string>& homeOption) {
    ProgramFolderInputs in;
    in.homeOption = homeOption;
    in.veldoHome = Env("VELDO_HOME");
    in.xdgDataHome = Env("XDG_DATA_HOME");
    in.userHome = Env("HOME");
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, exeFolder stays empty and the portable choice is skipped.
    if (!ec) in.exeFolder = exe.parent_path().string();
    const auto cwd = std::filesystem::current_path(ec);
    if (!ec) in.currentFolder = cwd.string();
    in.isWritable = [](const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; };

    const std::string folder = ChooseProgramFolder(in);
    // This repeats the writability test from ChooseProgramFolder, so creation is skipped whenever
    // the choice could have been the executable's existing folder.
    const bool portable = !in.exeFolder.empty() && in.isWritable(in.exeFolder);
    if (!Given(homeOption) && !Given(in.veldoHome) && !portable)
        std::filesystem::create_directories(folder, ec);  // failure shows up at the first write
    return folder;
}

void PrepareFirstRun(const std::string& programFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An error while checking counts as "not there", so the Upload folder is still attempted.
    if (fs::exists(programFolder + kSettingsFileName, ec)) return;
    fs::create_directories(programFolder + "Upload", ec);  // a failure shows at the first upload
}

}  // namespace veldo
