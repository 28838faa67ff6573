#include "util/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "util/file_descriptor.hpp"
#include "util/parallel_for.hpp"

namespace vell::util {
namespace {

Unexpected<FileError> os_failure(const std::filesystem::path& path, int error_number) {
  return unexpected(file_error(path, error_number));
}

// Writes every byte; returns 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Follows a chain of symbolic links to the file that should receive the bytes.
Expected<std::filesystem::path, FileError> resolve_links(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return os_failure(path, errno);
    target.resize(static_cast<std::size_t>(length));
    const std::filesystem::path link_target(target);
    current = link_target.is_absolute() ? link_target : current.parent_path() / link_target;
  }
  return os_failure(path, ELOOP);
}

std::filesystem::path directory_of(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

ReplaceBatch::ReplaceBatch() : salt_(std::random_device()()) {}

ReplaceBatch::~ReplaceBatch() {
  for (const Pending& pending : pending_) {
    if (!pending.temporary.empty()) ::unlink(pending.temporary.c_str());
  }
}

Expected<void, FileError> ReplaceBatch::add(const std::filesystem::path& path,
                                            std::string_view bytes) {
  return add_at(reserve_places(1), path, bytes);
}

std::size_t ReplaceBatch::reserve_places(std::size_t count) {
  const std::size_t first = pending_.size();
  pending_.resize(first + count);
  return first;
}

Expected<void, FileError> ReplaceBatch::add_at(std::size_t place,
                                               const std::filesystem::path& path,
                                               std::string_view bytes) {
  auto resolved = resolve_links(path);
  if (!resolved) return unexpected(std::move(resolved).error());
  const std::filesystem::path target = *resolved;

  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;

  // A random value per batch and a counter avoid collisions between processes without asking
  // the system for entropy at every file; only a name already taken draws a fresh value.
  unsigned int salt = salt_;
  std::filesystem::path temporary;
  int fd_value = -1;
  for (int attempt = 0; attempt < 100 && fd_value < 0; ++attempt) {
    temporary = directory_of(target) / ("." + target.filename().string() + ".tmp" +
                                        std::to_string(salt) + "-" +
                                        std::to_string(added_.fetch_add(1)));
    fd_value = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_value < 0 && errno != EEXIST) return os_failure(path, errno);
    if (fd_value < 0) salt = std::random_device()();
  }
  if (fd_value < 0) return os_failure(path, EEXIST);
  FileDescriptor fd(fd_value);

  auto fail = [&](int error_number) -> Expected<void, FileError> {
    ::unlink(temporary.c_str());
    return os_failure(path, error_number);
  };
  if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail(errno);
  if (int error = write_all(fd.get(), bytes); error != 0) return fail(error);
  struct stat written {};
  if (::fstat(fd.get(), &written) != 0) return fail(errno);
  if (int error = fd.close_now(); error != 0) return fail(error);
  pending_[place] = {temporary, target, path, written.st_dev};
  return {};
}

Expected<void, FileError> ReplaceBatch::commit() {
  std::vector<std::size_t> places;
  places.reserve(pending_.size());
  for (std::size_t place = 0; place < pending_.size(); ++place) {
    if (!pending_[place].temporary.empty()) places.push_back(place);
  }
  if (places.empty()) {
    pending_.clear();
    return {};
  }
  // The data of every temporary reaches the disk before any rename: one file is synced on
  // its own, many through one sync of each file system they are on, instead of one wait
  // for each file.
  if (places.size() == 1) {
    const Pending& only = pending_[places.front()];
    FileDescriptor fd(::open(only.temporary.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) return os_failure(only.reported, errno);
  } else {
    std::vector<dev_t> synced;
    for (const std::size_t place : places) {
      const Pending& pending = pending_[place];
      if (std::find(synced.begin(), synced.end(), pending.device) != synced.end()) continue;
      FileDescriptor fd(::open(pending.temporary.c_str(), O_RDONLY | O_CLOEXEC));
      if (fd.get() < 0 || ::syncfs(fd.get()) != 0) return os_failure(pending.reported, errno);
      synced.push_back(pending.device);
    }
  }
  // Each rename is atomic on its own. Most of its cost is the file system releasing the
  // replaced file (on a disk mounted with online discard, a wait for the device), and a rename
  // that drops the last reference does that under the directory's lock, one file after
  // another. Holding a reference to the old file across the rename moves the release to the
  // close, outside the lock, where several threads share it. O_PATH opens without reading,
  // so a target without read permission or a FIFO is no obstacle; when it cannot be opened
  // the rename simply releases the file itself. After a failure no further rename starts.
  std::vector<int> errors(places.size(), 0);
  std::atomic<bool> failed{false};
  parallel_for(places.size(), thread_count_for(places.size(), 128), [&](std::size_t i) {
    if (failed.load(std::memory_order_relaxed)) return;
    Pending& pending = pending_[places[i]];
    const FileDescriptor replaced(
        ::open(pending.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
      errors[i] = errno;
      failed = true;
      return;
    }
    pending.temporary.clear();
  });
  std::vector<std::filesystem::path> directories;
  for (const std::size_t place : places) {
    const Pending& pending = pending_[place];
    if (pending.temporary.empty()) directories.push_back(directory_of(pending.target));
  }
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  // Make the renames themselves durable, each directory once; the data is already safe, so a
  // failure here is not worth reporting.
  for (const std::filesystem::path& directory : directories) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
  }
  const auto first_error = std::find_if(errors.begin(), errors.end(), [](int e) { return e != 0; });
  if (first_error != errors.end()) {
    const std::size_t i = static_cast<std::size_t>(first_error - errors.begin());
    return unexpected(file_error(pending_[places[i]].reported, *first_error));
  }
  pending_.clear();
  return {};
}

Expected<void, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes) {
  ReplaceBatch batch;
  if (auto added = batch.add(path, bytes); !added) return added;
  return batch.commit();
}

Expected<void, FileError> create_file_exclusively(const std::filesystem::path& path,
                                                  std::string_view bytes) {
  // 0666 before the creation mask, as any file a user's tool makes: the mask decides.
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return os_failure(path, errno);
  int error = write_all(fd.get(), bytes);
  if (int close_error = fd.close_now(); error == 0) error = close_error;
  if (error != 0) {
    // Leaving a partial file would make every retry fail with "File exists".
    ::unlink(path.c_str());
    return os_failure(path, error);
  }
  return {};
}

Expected<void, FileError> write_whole_file(const std::filesystem::path& path,
                                           std::string_view bytes) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  return exists ? replace_file_atomically(path, bytes) : create_file_exclusively(path, bytes);
}

}  // namespace vell::util
