/*
 * Entry point: passes the arguments to Run and returns its exit code.
 */
#include "Cli.h"

int main(int argc, char** argv) { return veldo::cli::Run(argc, argv); }
