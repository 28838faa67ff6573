#include "util/directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

namespace vell::util {

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    release();
    directory_ = std::move(other.directory_);
  }
  return *this;
}

Expected<DirectoryLock, FileError> DirectoryLock::acquire(const std::filesystem::path& directory) {
  FileDescriptor opened(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() < 0) return unexpected(file_error(directory, errno));
  while (::flock(opened.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return unexpected(file_error(directory, errno));
  }
  return DirectoryLock(std::move(opened));
}

bool DirectoryLock::is_unsupported(const FileError& error) {
  return error.code == ENOLCK || error.code == EOPNOTSUPP || error.code == EINVAL;
}

void DirectoryLock::release() {
  if (!held()) return;
  // Unlocked before the close: a child forked meanwhile shares the open description until it
  // runs its program, and would otherwise keep the lock that long.
  ::flock(directory_.get(), LOCK_UN);
  directory_.reset();
}

}  // namespace vell::util
