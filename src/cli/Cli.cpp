#include "Cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace veldo::cli {

int Run(int argc, char** argv) { return Run(argc, argv, std::cout, std::cerr); }

int Run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"veldoctl: the VELDO PRO module's files from the command line", "veldoctl"};
    app.require_subcommand(1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    }
    return kExitOk;
}

}  // namespace veldo::cli
