/*
 * Checks how the program folder is chosen and prepared. ChooseProgramFolder works on a
 * ProgramFolderInputs value, so the order of sources can be tested without touching the process.
 * The order is a home option, then VELDO_HOME, then the executable folder if writable, then
 * XDG_DATA_HOME/veldo, then ~/.local/share/veldo. The result is made absolute and ends in one
 * slash. ResolveProgramFolder fills those inputs from the running process. PrepareFirstRun creates
 * the Upload folder only when no settings file is there yet.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TempDir.h"
#include "common/FileIo.h"
#include "settings/ProgramFolder.h"
#include "settings/Settings.h"
#include "settings/SettingsProfile.h"

namespace veldo {
namespace {

// Base inputs have no home option, VELDO_HOME or XDG_DATA_HOME, and every folder counts as
// writable, so by default the executable folder wins. Each case changes only the sources it is
// about.
ProgramFolderInputs BaseInputs() {
    ProgramFolderInputs in;
    in.exeFolder = "/opt/veldo/bin";
    in.userHome = "/home/ann";
    in.currentFolder = "/work/here";
    in.isWritable = [](const std::string&) { return true; };
    return in;
}

TEST(ProgramFolder, TakesTheFirstSourceThatIsGiven) {
    struct Case {
        const char* name;
        void (*adjust)(ProgramFolderInputs&);
        const char* expected;
    };
    // An empty string counts as unset for both the option and VELDO_HOME. A relative XDG_DATA_HOME
    // is skipped, so "data" gives "/home/ann/.local/share/veldo/". A relative home is resolved
    // against currentFolder with "." and ".." removed, so "mine/./x/.." becomes
    // "/work/here/mine/".
    const Case cases[] = {
        {"home option first",
         [](ProgramFolderInputs& in) {
             in.homeOption = "/data/veldo";
             in.veldoHome = "/env/veldo";
         },
         "/data/veldo/"},
        {"empty home option counts as not given",
         [](ProgramFolderInputs& in) {
             in.homeOption = "";
             in.veldoHome = "/env/veldo/";
         },
         "/env/veldo/"},
        {"VELDO_HOME", [](ProgramFolderInputs& in) { in.veldoHome = "/env/veldo"; }, "/env/veldo/"},
        {"empty VELDO_HOME is not set", [](ProgramFolderInputs& in) { in.veldoHome = ""; },
         "/opt/veldo/bin/"},
        {"writable executable folder", [](ProgramFolderInputs&) {}, "/opt/veldo/bin/"},
        {"read-only executable folder: XDG_DATA_HOME",
         [](ProgramFolderInputs& in) {
             in.isWritable = [](const std::string&) { return false; };
             in.xdgDataHome = "/xdg/data";
         },
         "/xdg/data/veldo/"},
        {"no XDG_DATA_HOME: ~/.local/share",
         [](ProgramFolderInputs& in) { in.isWritable = [](const std::string&) { return false; }; },
         "/home/ann/.local/share/veldo/"},
        {"relative XDG_DATA_HOME is ignored",
         [](ProgramFolderInputs& in) {
             in.isWritable = [](const std::string&) { return false; };
             in.xdgDataHome = "data";
         },
         "/home/ann/.local/share/veldo/"},
        {"unknown executable folder",
         [](ProgramFolderInputs& in) {
             // With no executable folder that step is passed over, even though everything counts
             // as writable. The trailing slash of "/xdg/" is not doubled.
             in.exeFolder.clear();
             in.xdgDataHome = "/xdg/";
         },
         "/xdg/veldo/"},
        {"relative home made absolute",
         [](ProgramFolderInputs& in) { in.homeOption = "mine/./x/.."; }, "/work/here/mine/"},
    };
    for (const auto& c : cases) {
        ProgramFolderInputs in = BaseInputs();
        c.adjust(in);
        EXPECT_EQ(ChooseProgramFolder(in), c.expected) << c.name;
    }
}

TEST(ProgramFolder, WritableTestIsAskedAboutTheExecutableFolder) {
    ProgramFolderInputs in = BaseInputs();
    std::string asked;
    // The callback gets the executable folder without the trailing slash that the chosen result
    // carries.
    in.isWritable = [&asked](const std::string& folder) {
        asked = folder;
        return true;
    };
    EXPECT_EQ(ChooseProgramFolder(in), "/opt/veldo/bin/");
    EXPECT_EQ(asked, "/opt/veldo/bin");
}

TEST(ProgramFolder, FolderStringsEndInOneSlash) {
    // The folders need not exist. Relative input is joined to the second argument, doubled slashes
    // and ".." steps are removed, and the result ends in exactly one slash. For example,
    // "/a//b/../c" becomes "/a/c/".
    EXPECT_EQ(AsFolderPath("/a/b", "/cwd"), "/a/b/");
    EXPECT_EQ(AsFolderPath("/a/b/", "/cwd"), "/a/b/");
    EXPECT_EQ(AsFolderPath("/a//b/../c", "/cwd"), "/a/c/");
    EXPECT_EQ(AsFolderPath("rel", "/cwd/"), "/cwd/rel/");
    EXPECT_EQ(AsFolderPath("/", "/cwd"), "/");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into old_ before setenv, since the pointer from getenv may not stay
    // valid once the variable changes. A null value unsets the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the copied value, or unsets the variable if it was not set before, so later tests
    // see the environment as it was.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ProgramFolder, ResolvesFromThisProcess) {
    test::TempDir dir;
    {
        ScopedEnv env("VELDO_HOME", dir.path().c_str());
        // The temporary folder's path already ends in a slash, so it comes back unchanged.
        EXPECT_EQ(ResolveProgramFolder(std::nullopt), dir.path());
        // An explicit home wins over VELDO_HOME and gets its slash added.
        EXPECT_EQ(ResolveProgramFolder(dir.path() + "sub"), dir.path() + "sub/");
        EXPECT_FALSE(PathExists(dir.path() + "sub"));  // a named folder is taken as it is
    }
    {
        ScopedEnv env("VELDO_HOME", nullptr);
        // /proc/self/exe is the Linux link to the running program, so this check relies on procfs.
        const std::string exeFolder =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
        // The test program's folder is the build folder, which its builder can write to.
        EXPECT_EQ(ResolveProgramFolder(std::nullopt), exeFolder);
    }
}

TEST(ProgramFolder, AFirstRunGetsTheUploadFolderAndAnInstallationIsLeftAlone) {
    test::TempDir fresh;
    // With no Cnfg_Pro.ini this counts as a first run and Upload is created. That lets
    // LoadStartupSettings make the data folders beneath it, shown here by the kit folder.
    PrepareFirstRun(fresh.path());
    EXPECT_TRUE(std::filesystem::is_directory(fresh.path() + "Upload"));
    // Start-up can now make the data folders beneath it.
    const Settings s =
        LoadStartupSettings(SettingsProfile(fresh.file("Cnfg_Pro.ini")), fresh.path());
    EXPECT_TRUE(std::filesystem::is_directory(s.kitFolder));

    test::TempDir installed;
    // Any existing settings file, even one holding only an empty section, marks an installation,
    // and nothing is created.
    installed.write("Cnfg_Pro.ini", std::string("[Customize]\n"));
    PrepareFirstRun(installed.path());
    EXPECT_FALSE(std::filesystem::exists(installed.path() + "Upload"));
}

}  // namespace
}  // namespace veldo
