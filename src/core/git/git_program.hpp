#pragma once
// Internal to the git module: running the `git` program for the few questions the library
// cannot answer. Arguments are fixed by the caller and passed one by one, never through a
// shell; data that comes from outside (object ids) goes on standard input. git inherits the
// environment, so it finds the repository (GIT_DIR, GIT_WORK_TREE) and the index
// (GIT_INDEX_FILE) the user's git would, and the user's credential helpers; only its prompt on
// the terminal is switched off, since nobody sees what vell captures.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/vell_error.hpp"
#include "util/process.hpp"

namespace vell::git::detail {

/// GIT_DIR, GIT_WORK_TREE and GIT_INDEX_FILE as this process has them, each made absolute
/// against its current directory: git runs in the work tree, where a relative value would name
/// another file than the one vell was given. Empty when none is set relative.
util::EnvironmentOverrides absolute_repository_variables();

/// Runs git with `args` in `work_dir` (paths printed unquoted), `input` on its standard input,
/// the repository variables made absolute and no prompt on the terminal; fails only when git
/// cannot start ("cannot run git: ..."), and leaves its exit status to the caller.
model::Result<util::ProcessOutput> run_git_status(const std::filesystem::path& work_dir,
                                                  std::vector<std::string> args,
                                                  std::string_view input = {});

/// The same for the repository whose ".git" entry is `dot_git` and whose work tree is
/// `work_dir`, whatever GIT_DIR and GIT_WORK_TREE this process has: git then reads that
/// repository's configuration, or none of a repository when `dot_git` names none; and
/// `git config` reads the configuration every other command reads, not GIT_CONFIG's file.
model::Result<util::ProcessOutput> run_git_status_at(const std::filesystem::path& work_dir,
                                                     const std::filesystem::path& dot_git,
                                                     std::vector<std::string> args);

/// The same, with any exit but success a Git error carrying git's trimmed standard error;
/// gives what git printed on standard output, as raw bytes.
model::Result<std::string> run_git(const std::filesystem::path& work_dir,
                                   std::vector<std::string> args, std::string_view input = {});

/// The line of git's standard error that names why it failed: the first one git marked as an
/// error ("fatal:", "error:"), without that mark, rather than a warning or a hint before it;
/// else the first line that is not blank.
std::string git_error_line(std::string_view stderr_text);

}  // namespace vell::git::detail
