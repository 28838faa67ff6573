#pragma once
// Internal to the git module: where a working-tree path sits inside a commit's tree.

#include <filesystem>
#include <string>

namespace vell::git::detail {

/// The path made absolute with symbolic links resolved as far as it exists.
std::filesystem::path resolved_path(const std::filesystem::path& path);

/// The path relative to the top of the work tree ("" for the top itself), components joined
/// by "/"; a path outside the work tree is returned as given.
std::string tree_path_for(const std::filesystem::path& path, const std::filesystem::path& work_dir);

}  // namespace vell::git::detail
