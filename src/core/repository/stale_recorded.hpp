#pragma once
// The content hashes a commit records, judged as vell's pre-commit hook judges them. git
// commits its index, not the work tree: a file edited, staged and then rehashed without being
// staged again is committed with its stale hash, and a fresh staged file is committed fresh
// whatever unfinished edit of it the work tree holds.

#include <filesystem>
#include <span>
#include <vector>

#include "core/model/vell_error.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::repository {

/// Which versions of the item files are judged.
enum class RecordedTree {
  kIndex,  // the index the next commit records: GIT_INDEX_FILE when git hands one to a hook
  kHead,   // HEAD's tree
};

/// The requirement and need files of the set's folders whose version in `tree` stores a
/// content hash that is not the hash of that version, as paths the way the set names its
/// files, sorted. `to_stage` names files (the same way) about to be staged: their working
/// copies are judged in place of what `tree` records. A version that does not read as an
/// item is lint's to report, and one without a stored hash is not stale. None without a
/// repository, or for HEAD before the first commit; the refusal of a repository that cannot
/// be opened is the error.
model::Result<std::vector<std::filesystem::path>> stale_recorded_files(
    const RequirementSetData& set, RecordedTree tree,
    std::span<const std::filesystem::path> to_stage = {});

/// Of `stale` (files stale_recorded_files found stale in the index, named the same way), those
/// whose staged version `vell rehash` cannot make fresh: the work tree lacks the file, or holds
/// another item than the staged one (not merely its hash refreshed), or an item whose stored
/// hash is stale, so staging the work tree's file would not record the staged item made
/// fresh. Sorted as `stale` is.
model::Result<std::vector<std::filesystem::path>> staged_beyond_rehash(
    const RequirementSetData& set, std::span<const std::filesystem::path> stale);

}  // namespace vell::repository
