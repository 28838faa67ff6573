#pragma once
// Where git looks for the global excludes file of a repository.

#include <filesystem>
#include <optional>

namespace vell::git {

/// The global excludes file for the repository whose work tree is `work_tree`, found as git
/// finds it: core.excludesFile from the configuration (the repository's own included; "~/"
/// expanded, a relative path taken from the work tree), else "git/ignore" under
/// $XDG_CONFIG_HOME when that is set and not empty, else "~/.config/git/ignore". Nothing when
/// no home directory is known. The file need not exist.
std::optional<std::filesystem::path> global_excludes_file(const std::filesystem::path& work_tree);

}  // namespace vell::git
