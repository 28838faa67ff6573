#pragma once
// Runs a program as a child process to completion and captures what it prints. The working
// directory is set in the child only, so callers on other threads are never affected.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/cancel.hpp"
#include "util/expected.hpp"

namespace vell::util {

/// How a child process ended and everything it wrote.
struct ProcessOutput {
  int exit_code = 0;  // meaningful when signal is 0
  int signal = 0;     // the terminating signal, or 0 for a normal exit
  std::string out;    // standard output, raw bytes
  std::string err;    // standard error, raw bytes

  /// True for a normal exit with status 0.
  bool success() const { return signal == 0 && exit_code == 0; }
};

/// The program could not be started (not found, not executable, bad working directory).
struct ProcessStartError {
  int code = 0;         // the errno value
  std::string message;  // "<strerror text> (os error <errno>)"
};

/// Variables the child gets in place of the inherited ones of the same name: name, value.
using EnvironmentOverrides = std::vector<std::pair<std::string, std::string>>;

/// Runs `program` (looked up through the absolute entries of PATH, before the child changes
/// folder, when it has no "/": find_program) with `args` after argv[0], in
/// `working_dir` (the caller's directory when empty), standard input from /dev/null and the
/// environment inherited, `overrides` replacing or adding variables; waits for it and returns
/// its status and both outputs. Once `cancel` is cancelled the child is ended (SIGTERM, then
/// SIGKILL a few seconds later) and the run fails with ECANCELED.
Expected<ProcessOutput, ProcessStartError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const std::filesystem::path& working_dir,
                                                       const EnvironmentOverrides& overrides = {},
                                                       const Cancel* cancel = nullptr);

/// run_process with `input` as the child's standard input, followed by end of input. A
/// child that ends without reading all of it is no failure of the run.
Expected<ProcessOutput, ProcessStartError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const std::filesystem::path& working_dir,
                                                       std::string_view input,
                                                       const EnvironmentOverrides& overrides = {},
                                                       const Cancel* cancel = nullptr);

}  // namespace vell::util
