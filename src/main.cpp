/*
 * Hands the command line to run_main and returns its result.
 */
#include "cli/entry.hpp"

int main(int argc, char** argv) { return vell::cli::run_main(argc, argv); }
