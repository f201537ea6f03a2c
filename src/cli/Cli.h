#pragma once
// veldoctl: the scriptable face of the core. Run parses the command line, runs one command and
// answers the process exit code (0 success, 1 the operation failed, 2 bad usage).

#include <iosfwd>
#include <optional>
#include <string>

namespace veldo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The options that come before the command.
struct GlobalOptions {
    std::string api = "auto";
    std::optional<std::string> in;
    std::optional<std::string> out;
    std::optional<std::string> home;
    bool json = false;
    double timeoutScale = 1.0;
};

// Where a command writes: data to `out`, the system's messages (one per line) to `err`.
struct Console {
    std::ostream& out;
    std::ostream& err;
};

int Run(int argc, const char* const* argv);
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace veldo::cli
