#include "util/read_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "util/utf8.hpp"

namespace vell::util {
namespace {

// Enough for a typical item file in one read when the size is unknown (pipes, /proc).
constexpr std::size_t kChunk = 16384;

// Waits until `fd` has data, has hung up or failed (the read that follows tells which), or
// the read is cancelled.
Expected<void, int> wait_for_input(int fd, const Cancel* cancel) {
  pollfd waited[1] = {{.fd = fd, .events = POLLIN, .revents = 0}};
  while (true) {
    auto ready = poll_unless_cancelled(waited, -1, cancel);
    if (!ready) return unexpected(ready.error());
    if (*ready > 0) return {};
  }
}

// How long before a reading a file's last change must lie for its stamp to prove it unchanged
// later: beyond the coarsest time stamps of the usual file systems.
constexpr std::int64_t kSettledNs = 3'000'000'000;

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stamp_fields(const struct stat& info) {
  return FileStamp{.device = static_cast<std::uint64_t>(info.st_dev),
                   .inode = static_cast<std::uint64_t>(info.st_ino),
                   .size = static_cast<std::uint64_t>(info.st_size),
                   .modified_ns = nanoseconds(info.st_mtim),
                   .changed_ns = nanoseconds(info.st_ctim)};
}

std::optional<FileStamp> stamp_of(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return stamp_fields(info);
}

// Reads what is left of `input` into one string.
Expected<std::string, FileError> read_rest(FileInput& input, const std::filesystem::path& path) {
  // Reading straight into the string, sized one byte past the file, takes a regular file in
  // one read and sees its end with the next.
  const std::size_t expected = input.size_hint();
  std::string bytes(expected > 0 ? expected + 1 : kChunk, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(2 * bytes.size());
    auto got = input.read(bytes.data() + filled, bytes.size() - filled);
    if (!got) return unexpected(file_error(path, got.error()));
    if (*got == 0) break;
    filled += *got;
  }
  bytes.resize(filled);
  return bytes;
}

// Opens a file vell owns for reading: only a regular file is read (a directory fails at its
// first read, as it always has).
Expected<FileInput, FileError> open_own(const std::filesystem::path& path,
                                        LastLink last_link = LastLink::kFollow) {
  auto input = FileInput::open(path, Waiting::kNever, nullptr, last_link);
  if (!input) return unexpected(file_error(path, input.error()));
  if (input->special()) return unexpected(FileError{path, std::string(kNotRegularMessage), ENODEV});
  return std::move(*input);
}

Expected<std::string, FileError> checked_text(Expected<std::string, FileError> bytes,
                                              const std::filesystem::path& path) {
  if (bytes && !is_valid_utf8(*bytes)) {
    return unexpected(FileError{path, std::string(kNotUtf8Message), EILSEQ});
  }
  return bytes;
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_of(info);
}

std::optional<FileStamp> directory_stamp(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return stamp_fields(info);
}

std::int64_t stamp_clock_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

std::optional<FileStamp> proving_stamp(const std::optional<FileStamp>& before,
                                       const std::optional<FileStamp>& after, std::int64_t began) {
  if (!before || before != after || before->changed_ns + kSettledNs > began) return std::nullopt;
  return before;
}

Expected<FileInput, int> FileInput::open(const std::filesystem::path& path, Waiting waiting,
                                         const Cancel* cancel, LastLink last_link) {
  // Never a blocking open: one that waits for a FIFO's writer could not be cancelled.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK |
                                          (last_link == LastLink::kRefuse ? O_NOFOLLOW : 0));
  if (fd < 0) return unexpected(errno);
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  const std::size_t size =
      known && S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  // A FIFO opened this way reads as ended while it has no writer; the system's poll holds
  // back the hang-up until it has seen one, so a wait tells a writer not yet there from one
  // that has gone.
  const bool awaits_writer = waiting == Waiting::kAsCat && known && S_ISFIFO(info.st_mode);
  const bool special = known && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
  return FileInput(fd, waiting, cancel, size, awaits_writer, special);
}

std::optional<FileStamp> FileInput::stamp() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return std::nullopt;
  return stamp_of(info);
}

Expected<std::size_t, int> FileInput::read(char* out, std::size_t capacity) {
  while (true) {
    if (cancel_ != nullptr && cancel_->cancelled()) return unexpected(ECANCELED);
    if (awaits_writer_) {
      if (auto waited = wait_for_input(fd_.get(), cancel_); !waited) return unexpected(waited.error());
      awaits_writer_ = false;
    }
    const ssize_t got = ::read(fd_.get(), out, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // EAGAIN also comes from a descriptor shared non-blocking, such as a pipe behind
    // /dev/stdin: it means no data yet, not an end.
    if (waiting_ == Waiting::kAsCat && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (auto waited = wait_for_input(fd_.get(), cancel_); !waited) return unexpected(waited.error());
      continue;
    }
    return unexpected(errno);
  }
}

Expected<std::string, FileError> read_file(const std::filesystem::path& path, LastLink last_link) {
  auto input = open_own(path, last_link);
  if (!input) return unexpected(std::move(input).error());
  return read_rest(*input, path);
}

Expected<std::string, FileError> read_text_file(const std::filesystem::path& path) {
  return checked_text(read_file(path), path);
}

Expected<StampedText, FileError> read_stamped_text_file(const std::filesystem::path& path) {
  const std::int64_t began = stamp_clock_now();
  auto input = open_own(path);
  if (!input) return unexpected(std::move(input).error());
  const std::optional<FileStamp> before = input->stamp();
  auto text = checked_text(read_rest(*input, path), path);
  if (!text) return unexpected(std::move(text).error());
  return StampedText{std::move(*text), proving_stamp(before, input->stamp(), began)};
}

ReadingProof proof_of_reading(const StampedText& read) {
  ReadingProof proof{read.stamp, {}};
  if (!proof.stamp) {
    Sha256 digest;
    digest.update(read.text);
    proof.digest = digest.finish();
  }
  return proof;
}

bool unchanged_since_reading(int fd, const ReadingProof& proof) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  if (proof.stamp) return stamp_of(info) == proof.stamp;
  if (!S_ISREG(info.st_mode)) return false;
  Sha256 digest;
  char buffer[kChunk];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    digest.update(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  // A digest OpenSSL failed to make (all zero) proves nothing.
  const Sha256Digest now = digest.finish();
  return digest.ok() && now == proof.digest && now != Sha256Digest{};
}

}  // namespace vell::util
