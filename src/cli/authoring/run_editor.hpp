#pragma once
// Runs the user's editor in the foreground: unlike the captured runs of util/process, the
// editor shares the terminal (standard input, output and error) and the command waits for it.

#include <filesystem>
#include <string>

#include "util/expected.hpp"

namespace vell::cli::authoring {

/// How the editor ended: its exit code, or the signal that ended it.
struct EditorStatus {
  int exit_code = 0;
  int signal = 0;  // 0 for a normal exit

  /// True for a normal exit with code 0.
  bool success() const { return signal == 0 && exit_code == 0; }
};

/// "exit status: N" or "signal: N": how the status reads in messages.
std::string describe_status(const EditorStatus& status);

/// Starts `program` (looked up through PATH when it has no "/") with `file` as its one argument,
/// in `working_dir` (the process's own when empty), and waits for it; the error is the
/// operating system's message when it cannot start. The editor is the user's: it shares the
/// terminal, takes the terminal's interrupt itself, and is waited for however long it runs.
util::Expected<EditorStatus, std::string> run_editor(const std::string& program,
                                                     const std::filesystem::path& file,
                                                     const std::filesystem::path& working_dir);

}  // namespace vell::cli::authoring
