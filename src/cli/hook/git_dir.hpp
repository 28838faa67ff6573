#pragma once
// Finding the `.git` entry that encloses a directory, the way the hook and `init` need it.

#include <filesystem>
#include <optional>

namespace vell::cli::hook {

// The first of `start` and its ancestors that holds an entry named `.git` of any kind (folder,
// file or link, even a dangling one), or nullopt when none does. `start` should be absolute.
std::optional<std::filesystem::path> find_git_parent(const std::filesystem::path& start);

}  // namespace vell::cli::hook
