#pragma once
// veldoctl: the scriptable face of the core. Run parses the command line, runs one command and
// answers the process exit code (0 success, 1 the operation failed, 2 bad usage).

#include <iosfwd>

namespace veldo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int Run(int argc, char** argv);
int Run(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace veldo::cli
