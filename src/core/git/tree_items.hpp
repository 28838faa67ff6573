#pragma once
// Internal to the git module: reading the item files below a directory of a git tree.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/git/libgit2.hpp"
#include "core/model/vell_error.hpp"

namespace vell::git::detail {

/// Calls `visit` with the path below `items_dir` ("/"-separated) and the entry of every
/// ".toml" blob below `items_dir` in `tree`, in the order read_items_from_tree reads them,
/// without reading any; a failure `visit` returns ends the walk with it. Folders a partial
/// clone lacks are fetched; `revision` names the tree in the failure when that cannot be done.
model::Result<void> walk_item_entries(
    git_repository* repository, const git_tree* tree, const std::filesystem::path& items_dir,
    const std::filesystem::path& work_dir, std::string_view revision,
    const std::function<model::Result<void>(std::string&&, const git_tree_entry*)>& visit);

/// Calls `visit` with the text of every ".toml" blob below `items_dir` in `tree`, breadth
/// first (a tree's own entries in stored order, then its subtrees in the order met). Text
/// that is not valid UTF-8 is skipped; a missing directory visits nothing. `revision` names
/// the tree in the message about a blob that a partial clone lacks and cannot fetch.
model::Result<void> read_items_from_tree(git_repository* repository, const git_tree* tree,
                                         const std::filesystem::path& items_dir,
                                         const std::filesystem::path& work_dir,
                                         std::string_view revision,
                                         const std::function<void(std::string_view)>& visit);

}  // namespace vell::git::detail
