#pragma once
// The file commands of veldoctl: show, build and new.

#include <string>

#include "Cli.h"
#include "common/Status.h"

namespace veldo::cli {

int ShowCommand(const GlobalOptions& global, const Console& console, const std::string& path);
int BuildCommand(const Console& console, const std::string& jsonPath, const std::string& outPath);
int NewCommand(const Console& console, const std::string& kind, const std::string& outPath);

// Prints a failure's message lines to the error stream and answers the exit code.
int Report(const Console& console, const Status& status);

}  // namespace veldo::cli
