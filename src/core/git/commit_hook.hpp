#pragma once
// What the git program says about the commit a pre-commit hook runs for, and about where it
// looks for hooks. Both come from the git program, which honours the environment git gives
// its hooks (GIT_INDEX_FILE: the index being committed) and the one the user set (GIT_DIR,
// GIT_WORK_TREE), so the answers are about the repository and the index git itself uses.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/model/vell_error.hpp"

namespace vell::git {

/// The paths below `dir` that the commit under way includes: those whose staged version
/// differs from HEAD's (every staged path before the first commit), relative to `dir`, as raw
/// bytes.
model::Result<std::vector<std::string>> paths_in_commit(const std::filesystem::path& dir);

/// Those of `files` (paths below the project root `root`, each starting with `root` as given)
/// that the commit under way includes, in their order. A file rewritten after it was staged
/// reaches the commit only when it is staged again.
model::Result<std::vector<std::string>> files_in_commit(const std::filesystem::path& root,
                                                        const std::vector<std::string>& files);

/// The folder git runs hooks from, as git names it (relative to `work_dir`, the top of the
/// work tree, unless absolute), when `core.hooksPath` makes it another folder than
/// `hooks_dir`; nothing otherwise, also when git cannot tell.
std::optional<std::filesystem::path> hooks_folder_elsewhere(const std::filesystem::path& work_dir,
                                                            const std::filesystem::path& hooks_dir);

}  // namespace vell::git
