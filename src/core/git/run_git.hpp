#pragma once
// Internal to the git module: the git program, run as a child process in a work tree.

#include <filesystem>
#include <string>
#include <vector>

#include "core/model/vell_error.hpp"
#include "util/process.hpp"

namespace vell::git::detail {

/// Runs git in `work_dir` with paths printed unquoted; fails only when git cannot start, and
/// leaves its exit status to the caller. git inherits the environment, so it finds the
/// repository (GIT_DIR, GIT_WORK_TREE) and the index (GIT_INDEX_FILE) the user's git would.
model::Result<util::ProcessOutput> run_git_status(const std::filesystem::path& work_dir,
                                                  std::vector<std::string> args);

/// The same, with any exit but success a Git error carrying git's trimmed standard error;
/// gives what git printed on standard output, as raw bytes.
model::Result<std::string> run_git(const std::filesystem::path& work_dir,
                                   std::vector<std::string> args);

}  // namespace vell::git::detail
