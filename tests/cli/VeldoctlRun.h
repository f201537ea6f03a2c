#pragma once
// Runs veldoctl in-process through the same entry point as the program.

#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"

namespace veldo::cli {

struct Result {
    int code;
    std::string out;
    std::string err;
};

inline Result Veldoctl(std::vector<std::string> args) {
    args.insert(args.begin(), "veldoctl");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = Run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

}  // namespace veldo::cli
