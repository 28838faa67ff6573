#pragma once
// Internal to the git module: objects a partial clone left with its promisor remotes. A clone
// made with a filter holds only what it checked out (`blob:none`: no other blobs; `tree:0`: no
// other trees either) and git fetches the rest when asked; the library this module loads knows
// nothing of that and reports such an object as missing. What one reading lacks is fetched
// through the git program in one run, the way git fills a partial clone itself, and is never
// taken for absent.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/libgit2.hpp"
#include "core/git/tree_id.hpp"

namespace vell::git::detail {

/// True when the call that returned `code` failed because the object database lacks an object
/// (rather than, say, a path missing from a tree, which the library reports with the same code).
bool object_missing(int code);

/// The remotes git fetches a partial clone's missing objects from, in the order it tries them;
/// none for a complete clone.
std::vector<std::string> promisor_remotes(git_repository* repository);

/// Fetches those of `ids` the object database lacks from `promisors`, one run of git for each
/// remote until none is missing. With trees among them, every tree below each comes along (the
/// fetch leaves out blobs only). Gives nothing when all are there afterwards, else why not: the
/// line of git's error that names the cause, or that the remotes did not send them.
std::string fetch_from_promisors(git_repository* repository, const std::filesystem::path& work_dir,
                                 std::span<const std::string> promisors,
                                 std::span<const git_oid> ids);

/// The tree `id`. In a partial clone that lacks it, it is fetched first (with the trees below
/// it); when that fails, the error says "<what> is not in this partial clone, and git could
/// not fetch it: <why>".
model::Result<Owned<git_tree>> read_tree(git_repository* repository,
                                         const std::filesystem::path& work_dir, const git_oid& id,
                                         std::string_view what);

/// The same for the root tree `id` of the commit `revision` names, which names it in the error.
model::Result<Owned<git_tree>> read_root_tree(git_repository* repository,
                                              const std::filesystem::path& work_dir,
                                              const TreeId& id, std::string_view revision);

/// The failure of a reading that needs `what` from a partial clone that git could not fetch.
model::VellError not_in_partial_clone(std::string_view what, std::string_view why);

}  // namespace vell::git::detail
