#include "util/atomic_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "util/file_descriptor.hpp"
#include "util/parallel_for.hpp"
#include "util/signal_cleanup.hpp"
#include "util/temporary_files.hpp"
#include "util/write_in_place.hpp"

namespace vell::util {
namespace {

// Unnamed files a batch keeps open; the files after them are named from the start, for each
// unnamed one holds a descriptor until its rename, and the process has only so many.
constexpr std::size_t kUnnamedKept = 32;

Unexpected<FileError> os_failure(const std::filesystem::path& path, int error_number) {
  return unexpected(file_error(path, error_number));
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

// The errors of a file system (or kernel) without unnamed files.
bool unnamed_files_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file can be given a name only through its entry under /proc.
bool unnamed_files_linkable() { return ::access("/proc/self/fd", F_OK) == 0; }

// Gives the open file `fd` the name `name`; 0 or the errno of the failure.
int link_descriptor(int fd, const std::filesystem::path& name) {
  const std::string entry = "/proc/self/fd/" + std::to_string(fd);
  const int linked = ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
  return linked == 0 ? 0 : errno;
}

// Removes the temporaries of ended writers from `directory`.
void sweep(const std::filesystem::path& directory, const ThisWriter& self) {
  if (!self.known) return;
  const FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) remove_ended_writers_temporaries(dir.get(), self);
}

// Makes the directory's entries durable; the data is already safe, so a failure here is not
// worth reporting.
void sync_directory(const std::filesystem::path& directory) {
  const FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// The file system cannot give a file a second name.
bool links_unsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// Puts the named temporary in place under `path`, unless `path` exists; 0 or the errno.
int name_exclusively(const std::filesystem::path& temporary, const std::filesystem::path& path) {
  if (::link(temporary.c_str(), path.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  if (!links_unsupported(errno)) return errno;
  // vfat, say, has no second names but can refuse to rename over an existing file.
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system that can do neither: what a rename can promise, the file appearing whole,
  // with the name checked just before.
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
}

// Gives new bytes a temporary name of `writer` in `directory` through `make`, which makes
// the entry under the name it is given and returns 0 or the errno of its failure; a name
// already taken is skipped. The directory is watched and the naming gated by `cleanup`, so
// that a signal's cleanup removes what was named.
template <class Make>
Expected<std::filesystem::path, int> name_temporary(SignalCleanup& cleanup,
                                                    const TemporaryWriter& writer,
                                                    const std::filesystem::path& directory,
                                                    std::atomic<std::uint32_t>& number,
                                                    const Make& make) {
  cleanup.watch(directory);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = directory / temporary_name(writer, number++);
    int error = 0;
    if (!cleanup.naming([&] { error = make(name); })) return unexpected(EINTR);
    if (error == EEXIST) continue;
    if (error != 0) return unexpected(error);
    return name;
  }
  return unexpected(EEXIST);
}

// Opens a new file under `name` for writing, into `fd`; 0 or the errno of the failure.
int create_exclusively(const std::filesystem::path& name, FileDescriptor& fd) {
  // 0666 before the creation mask, as any file a user's tool makes: the mask decides.
  fd.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  return fd.get() < 0 ? errno : 0;
}

// Whether the user may write the existing file `info` describes, judged as the system would
// judge a write into it (root may write any file, an access control list may grant or deny);
// 0 or the errno of the refusal. An owner whose write bit is set needs no question.
int may_write(const std::filesystem::path& file, const struct stat& info) {
  if (info.st_uid == ::geteuid() && (info.st_mode & S_IWUSR) != 0) return 0;
  return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A replacement makes a new file under the old one's name, which a write in place would not:
// the new file has only that name, and the user who writes owns it. So a file with other
// names, or of another owner, is written in place instead, and keeps its links, owner and mode.
bool needs_writing_in_place(const struct stat& info) {
  return info.st_nlink > 1 || info.st_uid != ::geteuid();
}

// Whether `path` (not followed) still names the file open at `fd`.
bool still_named(int fd, const std::filesystem::path& path) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

enum class GroupTaken { kYes, kRefused, kFailed };

// Gives the new file open at `fd` the group `group` of the file it replaces: it gets the
// writer's group (or its folder's) when made, and a user may give a file only a group they
// are in. kRefused when the system will not, kFailed with errno set on any other failure.
GroupTaken take_group(int fd, gid_t group) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return GroupTaken::kFailed;
  if (made.st_gid == group) return GroupTaken::kYes;
  if (::fchown(fd, static_cast<uid_t>(-1), group) == 0) return GroupTaken::kYes;
  return errno == EPERM ? GroupTaken::kRefused : GroupTaken::kFailed;
}

// The extended attribute that holds a file's access control list.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The extended attribute `name` of `path` whole; nothing when the file has none or its file
// system keeps none, the errno of any other failure.
Expected<std::optional<std::string>, int> read_attribute(const std::filesystem::path& path,
                                                         const char* name) {
  // A value that grows between the two calls is asked for again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA || errno == ENOTSUP) return std::optional<std::string>();
      return unexpected(errno);
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return std::optional<std::string>(std::move(value));
    }
    if (errno != ERANGE) return unexpected(errno);
  }
  return unexpected(ERANGE);
}

// Gives the new file open at `fd` the access control list of the file `original` it replaces,
// or none where that has none (a new file inherits its folder's default list). A list lets
// users other than the owner write the file, and a replacement that lost it would lock them
// out where a write in place would not; false when the list cannot be carried over.
bool take_access_acl(int fd, const std::filesystem::path& original) {
  auto acl = read_attribute(original, kAccessAcl);
  if (!acl) return false;
  if (*acl) return ::fsetxattr(fd, kAccessAcl, (*acl)->data(), (*acl)->size(), 0) == 0;
  return ::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// Writes `bytes` into the open file `fd` from its start, in place of what it held; 0 or the
// errno of the failure. (Made durable with the others, through one sync of the file system.)
int overwrite(int fd, std::string_view bytes) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return errno;
  return write_all(fd, bytes);
}

}  // namespace

struct ReplaceBatch::State {
  struct Pending {
    FileDescriptor unnamed;           // the new bytes while they have no name
    std::filesystem::path temporary;  // the new bytes' name, until renamed
    std::filesystem::path target;
    std::filesystem::path reported;  // the path as the caller gave it, for errors
    dev_t device = 0;                // the file system the new bytes are on
    std::optional<ReadingProof> read;  // what the file was when the new bytes were made
    bool changed = false;              // left alone: it changed since that reading
    std::optional<std::string> in_place;  // the new bytes of a file written in place
    bool waiting() const { return unnamed.get() >= 0 || !temporary.empty() || in_place; }
  };

  // Gives the unnamed new bytes of `entry` a temporary name beside their target.
  int give_name(Pending& entry) {
    auto name = name_temporary(cleanup, self.writer, directory_of(entry.target), number,
                               [&](const std::filesystem::path& free) {
                                 return link_descriptor(entry.unnamed.get(), free);
                               });
    if (!name) return name.error();
    entry.temporary = std::move(*name);
    entry.unnamed.reset();
    return 0;
  }

  // A new named temporary for `entry` in `directory`, its target's.
  Expected<FileDescriptor, int> create_named(Pending& entry,
                                             const std::filesystem::path& directory) {
    FileDescriptor fd;
    auto name = name_temporary(
        cleanup, self.writer, directory, number,
        [&](const std::filesystem::path& free) { return create_exclusively(free, fd); });
    if (!name) return unexpected(name.error());
    entry.temporary = std::move(*name);
    return fd;
  }

  std::vector<Pending> pending;
  // Where this process cannot be told apart (no /proc), the names carry a host of 0, which
  // no sweep takes for its own, and this batch removes nothing.
  const ThisWriter self = this_writer();
  SignalCleanup cleanup{self.writer};
  const bool unnamed_files = unnamed_files_linkable();
  // A random start keeps two batches of one process apart (a name already taken is skipped),
  // a small one keeps the names short.
  std::atomic<std::uint32_t> number{std::random_device()() & 0xffffU};
  std::atomic<std::size_t> unnamed_kept{0};
};

ReplaceBatch::ReplaceBatch() : state_(std::make_unique<State>()) {}

ReplaceBatch::~ReplaceBatch() {
  for (const State::Pending& pending : state_->pending) {
    if (!pending.temporary.empty()) ::unlink(pending.temporary.c_str());
  }
}

Expected<void, FileError> ReplaceBatch::add(const std::filesystem::path& path,
                                            std::string_view bytes,
                                            std::optional<ReadingProof> read) {
  return add_at(reserve_places(1), path, bytes, std::move(read));
}

std::size_t ReplaceBatch::reserve_places(std::size_t count) {
  const std::size_t first = state_->pending.size();
  state_->pending.resize(first + count);
  return first;
}

Expected<void, FileError> ReplaceBatch::add_at(std::size_t place, const std::filesystem::path& path,
                                               std::string_view bytes,
                                               std::optional<ReadingProof> read) {
  State& state = *state_;
  auto resolved = resolve_links(path);
  if (!resolved) return unexpected(std::move(resolved).error());
  State::Pending entry;
  entry.target = std::move(*resolved);
  entry.reported = path;
  entry.read = std::move(read);
  const std::filesystem::path directory = directory_of(entry.target);

  struct stat existing {};
  const bool exists = ::stat(entry.target.c_str(), &existing) == 0;
  // What a write in place would honour, the replacement honours too: a file the user may not
  // write stays untouched.
  const bool regular = exists && S_ISREG(existing.st_mode);
  if (regular) {
    if (int refused = may_write(entry.target, existing); refused != 0) {
      return os_failure(path, refused);
    }
  }
  auto in_place = [&]() -> Expected<void, FileError> {
    entry.in_place.emplace(bytes);
    entry.device = existing.st_dev;
    state.pending[place] = std::move(entry);
    return {};
  };
  if (regular && needs_writing_in_place(existing)) return in_place();

  // The first few files wait unnamed until the commit; a name for the others from the start
  // costs one call fewer than linking them in later.
  FileDescriptor fd;
  if (state.unnamed_files && state.unnamed_kept.fetch_add(1) < kUnnamedKept) {
    // 0666 before the creation mask, as any file a user's tool makes: the mask decides.
    fd.reset(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    // A folder the user may not write holds no new file, but a file in it the user may write
    // is written in place, as it would be by any other tool.
    if (fd.get() < 0 && errno == EACCES && regular) return in_place();
    if (fd.get() < 0 && !unnamed_files_unsupported(errno)) return os_failure(path, errno);
  }
  const bool unnamed = fd.get() >= 0;
  if (!unnamed) {
    auto created = state.create_named(entry, directory);
    if (!created && created.error() == EACCES && regular) return in_place();
    if (!created) return os_failure(path, created.error());
    fd = std::move(*created);
  }
  auto fail = [&](int error_number) -> Expected<void, FileError> {
    if (!entry.temporary.empty()) ::unlink(entry.temporary.c_str());
    return os_failure(path, error_number);
  };
  if (regular) {
    switch (take_group(fd.get(), existing.st_gid)) {
      case GroupTaken::kYes:
        break;
      case GroupTaken::kRefused:
        // The new file would change the file's group, which a write in place keeps.
        if (!entry.temporary.empty()) ::unlink(entry.temporary.c_str());
        entry.temporary.clear();
        return in_place();
      case GroupTaken::kFailed:
        return fail(errno);
    }
  }
  // After the group, whose change clears the set-group-ID bit.
  if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail(errno);
  // After the mode, which a list's mask entry follows. A list that cannot be carried over is
  // kept by writing the file in place.
  if (regular && !take_access_acl(fd.get(), entry.target)) {
    if (!entry.temporary.empty()) ::unlink(entry.temporary.c_str());
    entry.temporary.clear();
    return in_place();
  }
  if (int error = write_all(fd.get(), bytes); error != 0) return fail(error);
  struct stat written {};
  if (::fstat(fd.get(), &written) != 0) return fail(errno);
  entry.device = written.st_dev;
  if (unnamed) {
    entry.unnamed = std::move(fd);
  } else if (int error = fd.close_now(); error != 0) {
    return fail(error);
  }
  state.pending[place] = std::move(entry);
  return {};
}

Expected<std::vector<std::filesystem::path>, FileError> ReplaceBatch::commit() {
  State& state = *state_;
  std::vector<State::Pending>& entries = state.pending;
  std::vector<std::size_t> places;
  places.reserve(entries.size());
  for (std::size_t place = 0; place < entries.size(); ++place) {
    if (entries[place].waiting()) places.push_back(place);
  }
  if (places.empty()) {
    entries.clear();
    return std::vector<std::filesystem::path>();
  }
  std::vector<std::filesystem::path> directories;
  for (const std::size_t place : places) directories.push_back(directory_of(entries[place].target));
  std::sort(directories.begin(), directories.end());
  directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
  // The data of every temporary reaches the disk before any rename: one file is synced on
  // its own, many through one sync of each file system they are on, instead of one wait
  // for each file.
  auto open_for_sync = [](const State::Pending& pending) {
    if (pending.unnamed.get() >= 0) return FileDescriptor(::dup(pending.unnamed.get()));
    return FileDescriptor(::open(pending.temporary.c_str(), O_RDONLY | O_CLOEXEC));
  };
  // Files written in place have no new bytes yet; they are made durable as they are written.
  std::vector<std::size_t> replaced_places;
  for (const std::size_t place : places) {
    if (!entries[place].in_place) replaced_places.push_back(place);
  }
  auto sync_data = [&]() -> Expected<void, FileError> {
    if (replaced_places.size() == 1) {
      const State::Pending& only = entries[replaced_places.front()];
      FileDescriptor fd = open_for_sync(only);
      if (fd.get() < 0 || ::fsync(fd.get()) != 0) return os_failure(only.reported, errno);
      return {};
    }
    std::vector<dev_t> synced;
    for (const std::size_t place : replaced_places) {
      const State::Pending& pending = entries[place];
      if (std::find(synced.begin(), synced.end(), pending.device) != synced.end()) continue;
      FileDescriptor fd = open_for_sync(pending);
      if (fd.get() < 0 || ::syncfs(fd.get()) != 0) return os_failure(pending.reported, errno);
      synced.push_back(pending.device);
    }
    return {};
  };
  // Also before any rename, and beside the sync, what killed writers left in these
  // directories goes. A temporary a killed run leaves is then always for a file still to be
  // written (it would have renamed the temporary otherwise), so the next run to write that
  // file removes it, even when that run is killed in turn after its renames.
  auto sweep_directories = [&] {
    if (!state.self.known) return;
    parallel_for(directories.size(), thread_count_for(directories.size(), 1),
                 [&](std::size_t i) { sweep(directories[i], state.self); });
  };
  Expected<void, FileError> synced;
  run_side_by_side([&] { synced = sync_data(); }, sweep_directories);
  if (!synced) return unexpected(std::move(synced).error());
  // Each rename is atomic on its own; an unnamed file gets its temporary name just before,
  // so it is seen under that name only for that moment. Most of a rename's cost is the file
  // system releasing the replaced file (on a disk mounted with online discard, a wait for the
  // device), and a rename that drops the last reference does that under the directory's
  // lock, one file after another. Holding a reference to the old file across the rename
  // moves the release to the close, outside the lock, where several threads share it. O_PATH
  // opens without reading, so a target without read permission or a FIFO is no obstacle;
  // when it cannot be opened the rename simply releases the file itself. The same reference
  // serves to compare a file with its reading just before its rename. After a failure no
  // further rename starts.
  std::vector<int> errors(places.size(), 0);
  std::vector<char> written_in_place(places.size(), 0);
  std::atomic<bool> failed{false};
  parallel_for(places.size(), thread_count_for(places.size(), 128), [&](std::size_t i) {
    if (failed.load(std::memory_order_relaxed)) return;
    State::Pending& pending = entries[places[i]];
    // Named before the file is looked at, so that nothing but the rename follows the look.
    if (pending.unnamed.get() >= 0) {
      if (int error = state.give_name(pending); error != 0) {
        errors[i] = error;
        failed = true;
        return;
      }
    }
    // Only bytes can prove a file read without a stamp unchanged, and they need a reading open.
    const bool reads = pending.read && !pending.read->stamp;
    const int access = pending.in_place ? (reads ? O_RDWR : O_WRONLY)
                                        : (reads ? O_RDONLY | O_NONBLOCK : O_PATH);
    const FileDescriptor replaced(::open(pending.target.c_str(), access | O_NOFOLLOW | O_CLOEXEC));
    const int open_error = replaced.get() < 0 ? errno : 0;
    // Reading the bytes takes a while, in which another program may rename its save over the
    // file: the name must still be the file that was read.
    if (pending.read &&
        (replaced.get() < 0 || !unchanged_since_reading(replaced.get(), *pending.read) ||
         (reads && !still_named(replaced.get(), pending.target)))) {
      // Changed (or gone) since the reading the new bytes were made from: what is there now
      // is someone's work, and stays.
      if (!pending.temporary.empty()) ::unlink(pending.temporary.c_str());
      pending.temporary.clear();
      pending.unnamed.reset();
      pending.in_place.reset();
      pending.changed = true;
      return;
    }
    if (pending.in_place) {
      const int error = open_error != 0 ? open_error : overwrite(replaced.get(), *pending.in_place);
      if (error != 0) {
        errors[i] = error;
        failed = true;
      } else {
        written_in_place[i] = 1;
      }
      return;
    }
    if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
      errors[i] = errno;
      failed = true;
      return;
    }
    pending.temporary.clear();
  });
  // Make the renames (and the removals above) durable, each directory once; the data is
  // already safe, so a failure here is not worth reporting. What was written in place is
  // made durable once per file system rather than file by file, as a best effort: a write
  // in place promises no more than any other tool's.
  std::vector<dev_t> synced_in_place;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const State::Pending& pending = entries[places[i]];
    if (written_in_place[i] == 0 || std::find(synced_in_place.begin(), synced_in_place.end(),
                                              pending.device) != synced_in_place.end()) {
      continue;
    }
    synced_in_place.push_back(pending.device);
    const FileDescriptor dir(
        ::open(directory_of(pending.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::syncfs(dir.get());
  }
  for (const std::filesystem::path& directory : directories) sync_directory(directory);
  const auto first_error = std::find_if(errors.begin(), errors.end(), [](int e) { return e != 0; });
  if (first_error != errors.end()) {
    const std::size_t i = static_cast<std::size_t>(first_error - errors.begin());
    return unexpected(file_error(entries[places[i]].reported, *first_error));
  }
  std::vector<std::filesystem::path> changed;
  for (const std::size_t place : places) {
    if (entries[place].changed) changed.push_back(std::move(entries[place].reported));
  }
  entries.clear();
  return changed;
}

Expected<void, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes) {
  ReplaceBatch batch;
  if (auto added = batch.add(path, bytes); !added) return added;
  if (auto committed = batch.commit(); !committed) return unexpected(std::move(committed).error());
  return {};
}

Expected<bool, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes,
                                                  const ReadingProof& read) {
  ReplaceBatch batch;
  if (auto added = batch.add(path, bytes, read); !added) return unexpected(std::move(added).error());
  auto committed = batch.commit();
  if (!committed) return unexpected(std::move(committed).error());
  return committed->empty();
}

namespace {

Expected<void, FileError> create_through_named_temporary(const std::filesystem::path& path,
                                                         std::string_view bytes,
                                                         const ThisWriter& self) {
  const std::filesystem::path directory = directory_of(path);
  SignalCleanup cleanup(self.writer);
  // Written under a temporary name and put in place under its own only once whole and
  // durable: a writer killed meanwhile leaves at most a temporary, which the next write into
  // the directory removes, never a file under the name that would fail to load and refuse
  // every later creation with "File exists".
  std::atomic<std::uint32_t> number{std::random_device()() & 0xffffU};
  FileDescriptor fd;
  auto named = name_temporary(
      cleanup, self.writer, directory, number,
      [&](const std::filesystem::path& free) { return create_exclusively(free, fd); });
  if (!named) return os_failure(path, named.error());
  const std::filesystem::path& temporary = *named;
  int error = write_all(fd.get(), bytes);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (int close_error = fd.close_now(); error == 0) error = close_error;
  if (error == 0) error = name_exclusively(temporary, path);
  if (error != 0) {
    ::unlink(temporary.c_str());
    return os_failure(path, error);
  }
  sync_directory(directory);
  return {};
}

}  // namespace

namespace detail {

Expected<void, FileError> create_file_through_named_temporary(const std::filesystem::path& path,
                                                              std::string_view bytes) {
  const ThisWriter self = this_writer();
  sweep(directory_of(path), self);
  return create_through_named_temporary(path, bytes, self);
}

}  // namespace detail

Expected<void, FileError> create_file_exclusively(const std::filesystem::path& path,
                                                  std::string_view bytes) {
  const std::filesystem::path directory = directory_of(path);
  const ThisWriter self = this_writer();
  sweep(directory, self);
  // Written unnamed and then linked in under its name, the file appears whole; the link
  // fails when the name exists, as an exclusive open would.
  if (unnamed_files_linkable()) {
    // 0666 before the creation mask, as any file a user's tool makes: the mask decides.
    FileDescriptor fd(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
      if (int error = write_all(fd.get(), bytes); error != 0) return os_failure(path, error);
      // Durable before it appears, as a replacement is.
      if (::fsync(fd.get()) != 0) return os_failure(path, errno);
      const int error = link_descriptor(fd.get(), path);
      if (error == 0) {
        sync_directory(directory);
        return {};
      }
      if (!links_unsupported(error) && error != ENOENT) return os_failure(path, error);
    } else if (!unnamed_files_unsupported(errno)) {
      return os_failure(path, errno);
    }
  }
  return create_through_named_temporary(path, bytes, self);
}

Expected<void, FileError> write_whole_file(const std::filesystem::path& path,
                                           std::string_view bytes) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  return exists ? replace_file_atomically(path, bytes) : create_file_exclusively(path, bytes);
}

}  // namespace vell::util
