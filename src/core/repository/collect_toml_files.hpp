#pragma once
// Finds the item files below a directory.

#include <filesystem>
#include <functional>
#include <vector>

#include "core/model/vell_error.hpp"
#include "util/folder_boundary.hpp"

namespace vell::repository {

/// Every file named `*.toml` at any depth below `dir` (symbolic links followed, hidden entries
/// included, each folder and file once, under the first path that reaches it), sorted
/// component by component; `Io` naming the directory that cannot be listed.
model::Result<std::vector<std::filesystem::path>> collect_toml_files(
    const std::filesystem::path& dir);

/// The same files handed to `found` one by one, in the same order, as the walk reaches them;
/// the walk ends early (successfully) when `found` says false. With `repository`, a link to a
/// folder or a `*.toml` file, or a dangling one, that leads out of it ends the walk with
/// `LinkOutside` before anything it leads to is listed or handed on.
model::Result<void> for_each_toml_file(const std::filesystem::path& dir,
                                       const util::FolderBoundary* repository,
                                       const std::function<bool(std::filesystem::path&&)>& found);

}  // namespace vell::repository
