#pragma once
// Finds the item files below a directory.

#include <filesystem>
#include <vector>

#include "core/model/vell_error.hpp"

namespace vell::repository {

/// Every file named `*.toml` at any depth below `dir` (symbolic links followed, hidden entries
/// included, a link back to a directory of the current descent not entered), sorted component
/// by component; `Io` naming the directory that cannot be listed.
model::Result<std::vector<std::filesystem::path>> collect_toml_files(
    const std::filesystem::path& dir);

}  // namespace vell::repository
