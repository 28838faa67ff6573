/*
 * Takes the `.vell` lock and, for writers of items, loads the set while holding it, handing both
 * back together. An empty lock counts as success, so load_for_writing also goes on where nothing
 * could be locked.
 */
#include "core/repository/repository_lock.hpp"

#include <cerrno>
#include <chrono>
#include <utility>

namespace vell::repository {

model::Result<util::DirectoryLock> lock_repository(const std::filesystem::path& root,
                                                   const LockWaitNotice& on_wait,
                                                   const util::Cancel* cancel) {
  const std::filesystem::path folder = root / ".vell";
  std::function<void()> notice;
  // Captures locals by reference, so it must not be called after this function returns.
  if (on_wait) notice = [&] { on_wait(folder); };
  auto lock = util::DirectoryLock::acquire(folder, notice, std::chrono::seconds(1), cancel);
  if (lock) return std::move(*lock);
  const int code = lock.error().code;
  // Only a missing folder or unsupported locking is let through; other failures, a cancelled wait
  // included, become errors.
  if (code == ENOENT || code == ENOTDIR || util::DirectoryLock::is_unsupported(lock.error())) {
    return util::DirectoryLock{};
  }
  return util::unexpected(model::io_error(folder, lock.error()));
}

model::Result<LockedSet> load_for_writing(const std::filesystem::path& root,
                                          const LockWaitNotice& on_wait, LoadOptions options,
                                          const util::Cancel* cancel) {
  auto lock = lock_repository(root, on_wait, cancel);
  if (!lock) return util::unexpected(std::move(lock).error());
  // If loading fails, the early return destroys `lock` and so releases the folder.
  auto loaded = RequirementSet<Unvalidated>::load_from_repo_root(root, std::move(options));
  if (!loaded) return util::unexpected(std::move(loaded).error());
  return LockedSet{std::move(*loaded), std::move(*lock)};
}

}  // namespace vell::repository
