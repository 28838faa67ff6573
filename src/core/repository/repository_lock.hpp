#pragma once
// The one lock on a repository's `.vell` folder that every writer of files below it holds,
// from reading the files it will rewrite to its last write: the item writers (loading the set
// for writing takes it first) and the evidence writers. A writer that waited for it starts
// from what the one before it wrote, and identifiers are allocated under it.
//
// The lock excludes vell's writers on this machine only: flock(2) is not shared with other
// machines over a network file system, nor across two FUSE mounts of one folder.

#include <filesystem>
#include <functional>

#include "core/model/vell_error.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/directory_lock.hpp"

namespace vell::repository {

/// Told once, with the folder waited for, that taking the lock has taken about a second.
using LockWaitNotice = std::function<void(const std::filesystem::path& folder)>;

/// Waits for and takes the exclusive lock on `<root>/.vell`, held until the lock goes; readers
/// need none, as vell replaces its files whole. Holds nothing without a `.vell` folder (what
/// the writer reads or saves there then fails on its own), nor where the file system refuses
/// locks (some network file systems), so that writers go on unlocked rather than fail. Fails
/// with Io; a wait that `cancel` ended fails with Io of ECANCELED.
model::Result<util::DirectoryLock> lock_repository(const std::filesystem::path& root,
                                                   const LockWaitNotice& on_wait = {},
                                                   const util::Cancel* cancel = nullptr);

/// A set loaded for writing and the lock taken before its first file was read; letting the
/// lock go before the last write loses that write's protection.
struct LockedSet {
  RequirementSet<Unvalidated> set;
  util::DirectoryLock lock;
};

/// lock_repository, then RequirementSet::load_from_repo_root; the first failure is the error.
model::Result<LockedSet> load_for_writing(const std::filesystem::path& root,
                                          const LockWaitNotice& on_wait = {},
                                          LoadOptions options = {},
                                          const util::Cancel* cancel = nullptr);

}  // namespace vell::repository
