#pragma once
// Internal to the git module: where a shallow clone's history ends. The library this module
// loads does not know shallow clones, so it fails on the first parent the clone never
// fetched; git lists the commits whose parents were left out in the repository's `shallow`
// file and treats them as roots, and so does this module.

#include <string>
#include <string_view>
#include <unordered_set>

#include "core/git/libgit2.hpp"

namespace vell::git::detail {

/// The raw bytes of an object id, as a key.
std::string oid_key(const git_oid& oid);

/// The commits at which a shallow clone's history ends, by oid_key; empty for a full clone.
std::unordered_set<std::string> shallow_boundary(git_repository* repository);

/// The failure of a revision that names a commit past the history a shallow clone holds: one
/// known to be past it (`HEAD~N` walking beyond the boundary), or a commit id the clone does not
/// hold, which may be.
model::VellError past_shallow_boundary(std::string_view revision, bool known_past);

/// True for a failure past_shallow_boundary made.
bool is_past_shallow_boundary(const model::VellError& error);

}  // namespace vell::git::detail
