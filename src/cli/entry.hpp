#pragma once
// The single entry of the command line, shared by the `vell` binary and the Python module.

#include <span>
#include <string>

#include "cli/args/spec.hpp"
#include "cli/fault.hpp"
#include "util/cancel.hpp"
#include "util/expected.hpp"

namespace vell::cli {

// Parses `args` (args[0] is the program name), runs the chosen command and prints its outcome.
// Returns the exit code (0, 1 findings, 2 usage, 3 error), or the fault that cut the run short;
// the fault has already been reported (or silenced, for a closed pipe). Safe on several
// threads at once. Once `cancel` (which must outlive the call) is cancelled from another
// thread, the run's waits end, nothing more is written and the run returns soon, printing no
// failure: its caller has given up on it.
util::Expected<int, Fault> run_with_args(std::span<const std::string> args,
                                         const util::Cancel* cancel = nullptr);

// The same against a given command table; run_with_args builds the real one for each run.
util::Expected<int, Fault> run_with_table(const args::CommandSpec& table,
                                          std::span<const std::string> args,
                                          const util::Cancel* cancel = nullptr);

// Runs the command line for the process's own arguments and returns its exit code.
int run_main(int argc, char** argv);

}  // namespace vell::cli
