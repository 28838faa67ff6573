#include "util/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "util/file_descriptor.hpp"
#include "util/parallel_for.hpp"
#include "util/write_in_place.hpp"

namespace vell::util {
namespace {

// Unnamed files a batch keeps open; the files after them are named from the start, for each
// unnamed one holds a descriptor until its rename, and the process has only so many.
constexpr std::size_t kUnnamedKept = 32;
constexpr std::string_view kMark = ".vell-";
constexpr std::string_view kSuffix = ".tmp";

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

// A small file under /proc, which reports no size, read whole.
std::optional<std::string> read_proc_file(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string text;
  char buffer[1024];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

template <class Number>
std::optional<Number> parse_number(std::string_view text, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// When the process `pid` started, in clock ticks since boot: with the pid, it tells a running
// process from a later one that reuses its pid.
std::optional<unsigned long long> start_time_of(long pid) {
  const auto stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  // The command name in parentheses may hold spaces; the start time is the 20th field after it.
  const std::size_t name_end = stat->rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(*stat).substr(name_end + 1);
  for (int field = 0; field < 20; ++field) {
    const std::size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(begin);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    if (field == 19) return parse_number<unsigned long long>(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

// The process that names a temporary: its machine and pid namespace (as one hash, for a pid
// means something only there), its pid and its start time.
struct Writer {
  std::uint32_t host = 0;
  long pid = 0;
  unsigned long long start = 0;
};

// This process as its temporaries name it; nothing without /proc, and then no leftover is
// ever judged, since no writer's state can be seen.
std::optional<Writer> this_writer() {
  const auto boot = read_proc_file("/proc/sys/kernel/random/boot_id");
  char name_space[128];
  const ssize_t length = ::readlink("/proc/self/ns/pid", name_space, sizeof name_space);
  const long pid = static_cast<long>(::getpid());
  const auto start = start_time_of(pid);
  if (!boot || length <= 0 || !start) return std::nullopt;
  std::uint32_t host = 0x811c9dc5U;  // FNV-1a
  for (const char c : *boot + std::string(name_space, static_cast<std::size_t>(length))) {
    host = (host ^ static_cast<unsigned char>(c)) * 0x01000193U;
  }
  return Writer{host, pid, *start};
}

// ".vell-<host><pid>-<start>-<number>.tmp", in hexadecimal, the host 8 digits: hidden, never
// a "*.toml" item file, telling the sweep which process made it, and short enough for the
// file system to keep the name inline (the target's name would make it half as long again,
// and renaming over many files measurably slower).
std::string temporary_name(const Writer& writer, std::uint32_t number) {
  char name[64];
  std::snprintf(name, sizeof name, ".vell-%08x%lx-%llx-%x.tmp", static_cast<unsigned>(writer.host),
                static_cast<unsigned long>(writer.pid), writer.start,
                static_cast<unsigned>(number));
  return name;
}

// The writer a name made by temporary_name records; nothing for any other name.
std::optional<Writer> writer_of(std::string_view name) {
  if (name.size() < kMark.size() + kSuffix.size() || !name.starts_with(kMark) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(kMark.size(), name.size() - kMark.size() - kSuffix.size());
  std::string_view parts[3];  // host and pid, start, number
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dash = i < 2 ? rest.find('-') : rest.size();
    if (dash == std::string_view::npos) return std::nullopt;
    parts[i] = rest.substr(0, dash);
    rest = rest.substr(std::min(dash + 1, rest.size()));
    const auto hex_digit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (parts[i].empty() || parts[i].size() > 16 ||
        !std::all_of(parts[i].begin(), parts[i].end(), hex_digit)) {
      return std::nullopt;
    }
  }
  constexpr std::size_t kHostDigits = 8;
  if (parts[0].size() <= kHostDigits) return std::nullopt;
  const auto host = parse_number<std::uint32_t>(parts[0].substr(0, kHostDigits), 16);
  const auto pid = parse_number<long>(parts[0].substr(kHostDigits), 16);
  const auto start = parse_number<unsigned long long>(parts[1], 16);
  if (!host || !pid || !start) return std::nullopt;
  return Writer{*host, *pid, *start};
}

// Removes from the directory `dir` the temporaries whose writer, a process of this machine
// and pid namespace, no longer runs: what a killed writer left. A temporary of a running writer (this
// process included), of another machine or namespace, or of a writer whose state cannot be
// read stays, so a write in progress is never disturbed.
void remove_leftovers(const FileDescriptor& dir, const Writer& self) {
  const int listing = ::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return;
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::pair<std::string, Writer>> found;
  while (const dirent* entry = ::readdir(stream)) {
    if (entry->d_name[0] != '.') continue;
    const auto writer = writer_of(entry->d_name);
    if (writer && writer->host == self.host) found.emplace_back(entry->d_name, *writer);
  }
  ::closedir(stream);
  // A killed batch leaves many temporaries of one writer: ask about each writer once.
  std::vector<std::pair<Writer, bool>> running;
  for (const auto& leftover : found) {
    const std::string& name = leftover.first;
    const Writer& writer = leftover.second;
    auto known = std::find_if(running.begin(), running.end(), [&](const auto& seen) {
      return seen.first.pid == writer.pid && seen.first.start == writer.start;
    });
    if (known == running.end()) {
      const bool alive = (writer.pid == self.pid && writer.start == self.start) ||
                         start_time_of(writer.pid) == writer.start;
      known = running.insert(running.end(), {writer, alive});
    }
    if (known->second) continue;
    struct stat info {};
    if (::fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ::unlinkat(dir.get(), name.c_str(), 0);
    }
  }
}

}  // namespace

struct ReplaceBatch::State {
  struct Pending {
    FileDescriptor unnamed;           // the new bytes while they have no name
    std::filesystem::path temporary;  // the new bytes' name, until renamed
    std::filesystem::path target;
    std::filesystem::path reported;  // the path as the caller gave it, for errors
    dev_t device = 0;                // the file system the new bytes are on
    bool waiting() const { return unnamed.get() >= 0 || !temporary.empty(); }
  };

  // Gives the unnamed new bytes of `entry` a temporary name beside their target.
  int give_name(Pending& entry) {
    const std::filesystem::path directory = directory_of(entry.target);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path name = directory / temporary_name(writer, number++);
      const int error = link_descriptor(entry.unnamed.get(), name);
      if (error == EEXIST) continue;
      if (error != 0) return error;
      entry.temporary = name;
      entry.unnamed.reset();
      return 0;
    }
    return EEXIST;
  }

  // A new named temporary for `entry` in `directory`, its target's.
  Expected<FileDescriptor, int> create_named(Pending& entry,
                                             const std::filesystem::path& directory) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path name = directory / temporary_name(writer, number++);
      FileDescriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd.get() < 0 && errno == EEXIST) continue;
      if (fd.get() < 0) return unexpected(errno);
      entry.temporary = name;
      return fd;
    }
    return unexpected(EEXIST);
  }

  std::vector<Pending> pending;
  const std::optional<Writer> own = this_writer();
  const bool known_writer = own.has_value();
  // Where this process cannot be told apart (no /proc), the names keep the pattern with a
  // host of 0, which no sweep takes for its own, and this batch removes nothing.
  const Writer writer = own.value_or(Writer{0, static_cast<long>(::getpid()), 0});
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
                                            std::string_view bytes) {
  return add_at(reserve_places(1), path, bytes);
}

std::size_t ReplaceBatch::reserve_places(std::size_t count) {
  const std::size_t first = state_->pending.size();
  state_->pending.resize(first + count);
  return first;
}

Expected<void, FileError> ReplaceBatch::add_at(std::size_t place, const std::filesystem::path& path,
                                               std::string_view bytes) {
  State& state = *state_;
  auto resolved = resolve_links(path);
  if (!resolved) return unexpected(std::move(resolved).error());
  State::Pending entry;
  entry.target = std::move(*resolved);
  entry.reported = path;
  const std::filesystem::path directory = directory_of(entry.target);

  struct stat existing {};
  const bool exists = ::stat(entry.target.c_str(), &existing) == 0;

  // The first few files wait unnamed until the commit; a name for the others from the start
  // costs one call fewer than linking them in later.
  FileDescriptor fd;
  if (state.unnamed_files && state.unnamed_kept.fetch_add(1) < kUnnamedKept) {
    // 0666 before the creation mask, as any file a user's tool makes: the mask decides.
    fd.reset(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() < 0 && !unnamed_files_unsupported(errno)) return os_failure(path, errno);
  }
  const bool unnamed = fd.get() >= 0;
  if (!unnamed) {
    auto created = state.create_named(entry, directory);
    if (!created) return os_failure(path, created.error());
    fd = std::move(*created);
  }
  auto fail = [&](int error_number) -> Expected<void, FileError> {
    if (!entry.temporary.empty()) ::unlink(entry.temporary.c_str());
    return os_failure(path, error_number);
  };
  if (exists && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail(errno);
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

Expected<void, FileError> ReplaceBatch::commit() {
  State& state = *state_;
  std::vector<State::Pending>& entries = state.pending;
  std::vector<std::size_t> places;
  places.reserve(entries.size());
  for (std::size_t place = 0; place < entries.size(); ++place) {
    if (entries[place].waiting()) places.push_back(place);
  }
  if (places.empty()) {
    entries.clear();
    return {};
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
  auto sync_data = [&]() -> Expected<void, FileError> {
    if (places.size() == 1) {
      const State::Pending& only = entries[places.front()];
      FileDescriptor fd = open_for_sync(only);
      if (fd.get() < 0 || ::fsync(fd.get()) != 0) return os_failure(only.reported, errno);
      return {};
    }
    std::vector<dev_t> synced;
    for (const std::size_t place : places) {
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
  auto sweep = [&] {
    if (!state.known_writer) return;
    parallel_for(directories.size(), thread_count_for(directories.size(), 1), [&](std::size_t i) {
      const FileDescriptor dir(::open(directories[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dir.get() >= 0) remove_leftovers(dir, state.writer);
    });
  };
  Expected<void, FileError> synced;
  run_side_by_side([&] { synced = sync_data(); }, sweep);
  if (!synced) return synced;
  // Each rename is atomic on its own; an unnamed file gets its temporary name just before,
  // so it is seen under that name only for that moment. Most of a rename's cost is the file
  // system releasing the replaced file (on a disk mounted with online discard, a wait for the
  // device), and a rename that drops the last reference does that under the directory's
  // lock, one file after another. Holding a reference to the old file across the rename
  // moves the release to the close, outside the lock, where several threads share it. O_PATH
  // opens without reading, so a target without read permission or a FIFO is no obstacle;
  // when it cannot be opened the rename simply releases the file itself. After a failure no
  // further rename starts.
  std::vector<int> errors(places.size(), 0);
  std::atomic<bool> failed{false};
  parallel_for(places.size(), thread_count_for(places.size(), 128), [&](std::size_t i) {
    if (failed.load(std::memory_order_relaxed)) return;
    State::Pending& pending = entries[places[i]];
    if (pending.unnamed.get() >= 0) {
      if (int error = state.give_name(pending); error != 0) {
        errors[i] = error;
        failed = true;
        return;
      }
    }
    const FileDescriptor replaced(::open(pending.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (::rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
      errors[i] = errno;
      failed = true;
      return;
    }
    pending.temporary.clear();
  });
  // Make the renames (and the removals above) durable, each directory once; the data is
  // already safe, so a failure here is not worth reporting.
  for (const std::filesystem::path& directory : directories) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
  }
  const auto first_error = std::find_if(errors.begin(), errors.end(), [](int e) { return e != 0; });
  if (first_error != errors.end()) {
    const std::size_t i = static_cast<std::size_t>(first_error - errors.begin());
    return unexpected(file_error(entries[places[i]].reported, *first_error));
  }
  entries.clear();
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
  const std::filesystem::path directory = directory_of(path);
  if (const auto writer = this_writer()) {
    const FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) remove_leftovers(dir, *writer);
  }
  // Written unnamed and then linked in under its name, the file appears whole; the link
  // fails when the name exists, as an exclusive open would.
  if (unnamed_files_linkable()) {
    // 0666 before the creation mask, as any file a user's tool makes: the mask decides.
    FileDescriptor fd(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
      if (int error = write_all(fd.get(), bytes); error != 0) return os_failure(path, error);
      const int error = link_descriptor(fd.get(), path);
      if (error == 0) return {};
      if (error != EPERM && error != EOPNOTSUPP && error != ENOENT) {
        return os_failure(path, error);
      }
    } else if (!unnamed_files_unsupported(errno)) {
      return os_failure(path, errno);
    }
  }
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
