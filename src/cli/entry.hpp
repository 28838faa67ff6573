#pragma once

namespace vell::cli {

// Runs the command line for the process's own arguments and returns its exit code.
int run_main(int argc, char** argv);

}  // namespace vell::cli
