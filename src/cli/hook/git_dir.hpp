#pragma once
// Finding the git folder that encloses a directory, the way the hook and `init` need it.

#include <filesystem>
#include <optional>

#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::cli::hook {

// The first of `start` and its ancestors that holds an entry named `.git` of any kind (folder,
// file or link, even a dangling one), or nullopt when none does. `start` should be absolute.
std::optional<std::filesystem::path> find_git_parent(const std::filesystem::path& start);

// Where git keeps the hooks of the repository it would use for a project at `root`, and the
// top of that repository's work tree, where git runs them.
struct HookPlace {
  std::filesystem::path hooks_dir;
  std::filesystem::path top;
};

// The place for the canonical `root`: with GIT_DIR set, that folder's `hooks` (a relative
// GIT_DIR taken from the current directory, as git takes it); otherwise the `.git` found at or
// above `root`, not followed when it is a file. The top is GIT_WORK_TREE when set, else the
// current directory with GIT_DIR, else the folder holding `.git`. Nothing without a
// repository; a GIT_DIR that names nothing is an error naming it.
util::Expected<std::optional<HookPlace>, CommandError> hook_place(
    const std::filesystem::path& root);

// True when `hook_place` has a repository to look at: GIT_DIR is set, or a `.git` encloses
// the absolute `start`.
bool inside_git(const std::filesystem::path& start);

}  // namespace vell::cli::hook
