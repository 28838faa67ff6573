#pragma once
// An exclusive advisory lock on a directory, held for the life of the object: a writer that
// reads a file of the directory, changes it and replaces it holds one from the reading to the
// replacing, so that a second writer waits and then starts from what the first wrote.
//
// The lock is flock(2) on the directory itself, opened read-only: no lock file is made or
// left behind, and the system drops the lock when the process ends, however it ends. It
// belongs to the directory's open file description, so two holders in one process (two
// threads, each taking its own) exclude each other as two processes do.

#include <chrono>
#include <filesystem>
#include <functional>

#include "util/cancel.hpp"
#include "util/expected.hpp"
#include "util/file_descriptor.hpp"
#include "util/file_error.hpp"

namespace vell::util {

class DirectoryLock {
 public:
  /// Holds nothing.
  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&& other) noexcept = default;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() { release(); }

  /// Opens `directory` and waits until no other holder has it locked, then locks it. Fails
  /// with the error of the open or of the lock; is_unsupported tells a file system that
  /// offers no locks. When the wait lasts `patience`, `on_long_wait` runs once, on the
  /// calling thread, and the wait goes on: a holder may be stopped, and only the caller can
  /// tell its user why nothing happens. With a `cancel`, the wait ends once it is cancelled,
  /// failing with ECANCELED: it then looks for the lock at short intervals instead of
  /// sleeping in the system until the holder lets go, which nothing could interrupt.
  static Expected<DirectoryLock, FileError> acquire(
      const std::filesystem::path& directory, const std::function<void()>& on_long_wait = {},
      std::chrono::milliseconds patience = std::chrono::seconds(1), const Cancel* cancel = nullptr);

  /// Whether a failed acquire says only that the directory's file system refuses locks.
  static bool is_unsupported(const FileError& error);

  bool held() const { return directory_.get() >= 0; }

  /// Unlocks now; a lock that holds nothing stays so.
  void release();

 private:
  explicit DirectoryLock(FileDescriptor directory) : directory_(std::move(directory)) {}

  FileDescriptor directory_;
};

}  // namespace vell::util
