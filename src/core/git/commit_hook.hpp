#pragma once
// Where git looks for the hooks of a repository. The folder a repository keeps them in is
// found from its git folder alone; only `core.hooksPath`, which can move it anywhere, is asked
// of the git program, which reads every configuration file the way git does.

#include <filesystem>
#include <optional>

#include "core/model/vell_error.hpp"

namespace vell::git {

/// The folder git runs hooks from, as git names it (relative to `work_dir`, the top of the
/// work tree, unless absolute), when `core.hooksPath` makes it another folder than
/// `hooks_dir`; nothing otherwise, also when git cannot tell. A Git error when the git program
/// cannot be started, so that nobody could tell.
model::Result<std::optional<std::filesystem::path>> hooks_folder_elsewhere(
    const std::filesystem::path& work_dir, const std::filesystem::path& hooks_dir);

}  // namespace vell::git
