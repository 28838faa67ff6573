#pragma once
// The one file reader, in two ways of waiting. Files vell owns are read without ever waiting,
// and only when they are regular files, so that a FIFO or a device named like one of them can
// neither hang a command nor, endless as /dev/zero is, run it out of memory. Files the user
// names are read as `cat` reads them: the reading waits for a FIFO's writer and for every
// byte up to the end, however slowly it comes, and another thread can end the wait through a
// Cancel when the bytes are no longer wanted.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/cancel.hpp"
#include "util/expected.hpp"
#include "util/file_descriptor.hpp"
#include "util/file_error.hpp"
#include "util/sha256.hpp"

namespace vell::util {

/// How a file's reads treat bytes that have not arrived yet.
enum class Waiting {
  kNever,  // neither the open nor a read blocks: no writer or no data yet reads as the end
           // or fails with EAGAIN
  kAsCat,  // waits for a FIFO's writer and for data, however long, until the end or a cancel
};

/// What tells a state of a file from a later one short of reading it again: the file (device
/// and inode), its size, and the times of its last modification and of its last change.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

/// The stamp of the regular file at `path` (through a symlink: its target) as it is now;
/// absent when there is none or it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

/// The same for a directory: its times change when an entry is added, removed or renamed.
std::optional<FileStamp> directory_stamp(const std::filesystem::path& path);

/// The time on the clock that stamps files, now: taken before a look at a file or directory
/// (a reading, a listing), for `proving_stamp`.
std::int64_t stamp_clock_now();

/// What proves later that a look still holds: `before`, taken after `began` and just before
/// the look, when it equals `after`, taken just after, and the file or directory was last
/// changed well before `began`. Times on disk are coarse (a clock tick, on some file systems a
/// second or two), so one changed just before, during or after the look could keep its stamp
/// through a change; one settled before cannot, as any change stamps it with a later time.
std::optional<FileStamp> proving_stamp(const std::optional<FileStamp>& before,
                                       const std::optional<FileStamp>& after, std::int64_t began);

/// Whether an open goes through a symbolic link that is the path's last component (the links
/// among its folders are followed either way).
enum class LastLink {
  kFollow,
  kRefuse,  // a link fails the open with ELOOP
};

/// A file opened for reading front to back; faults are errno values.
class FileInput {
 public:
  /// Opens `path` for reading. The open itself never blocks; with kAsCat the first read of a
  /// FIFO waits for its writer instead, where `cancel` (which must outlive the input) can end
  /// the wait.
  static Expected<FileInput, int> open(const std::filesystem::path& path, Waiting waiting,
                                       const Cancel* cancel = nullptr,
                                       LastLink last_link = LastLink::kFollow);

  /// Copies up to `capacity` further bytes into `out`; 0 means the end.
  Expected<std::size_t, int> read(char* out, std::size_t capacity);
  /// The size of a regular file when it was opened; 0 for anything else.
  std::size_t size_hint() const { return size_hint_; }
  /// A FIFO, socket or device: neither a regular file nor a directory.
  bool special() const { return special_; }
  /// The stamp of the open file as it is now; absent for anything but a regular file.
  std::optional<FileStamp> stamp() const;

 private:
  FileInput(int fd, Waiting waiting, const Cancel* cancel, std::size_t size_hint,
            bool awaits_writer, bool special)
      : fd_(fd),
        waiting_(waiting),
        cancel_(cancel),
        size_hint_(size_hint),
        awaits_writer_(awaits_writer),
        special_(special) {}

  FileDescriptor fd_;
  Waiting waiting_;
  const Cancel* cancel_;
  std::size_t size_hint_;
  bool awaits_writer_;  // a FIFO not yet seen with a writer: a read would take that as the end
  bool special_;
};

// The message of the readers below for a FIFO, socket or device (code ENODEV): what one gives
// has no end of its own (a link to /dev/zero) or none that comes without waiting.
inline constexpr std::string_view kNotRegularMessage = "not a regular file";

/// Reads the whole file as bytes, never waiting; anything but a regular file is refused (a
/// directory with EISDIR, as its reading fails), and so is a symbolic link with kRefuse.
Expected<std::string, FileError> read_file(const std::filesystem::path& path,
                                           LastLink last_link = LastLink::kFollow);

// The message of read_text_file for content that is not UTF-8 (code EILSEQ).
inline constexpr std::string_view kNotUtf8Message = "file content is not valid UTF-8";

// Reads the whole file as text, as read_file does; content that is not valid UTF-8 is an error.
Expected<std::string, FileError> read_text_file(const std::filesystem::path& path);

// A file's text, with what proves later that the file is still the one read.
struct StampedText {
  std::string text;
  // Present only when an equal stamp taken later proves the file unchanged since the reading
  // (`proving_stamp`): a regular file that had settled before it was read.
  std::optional<FileStamp> stamp;
};

// As read_text_file, with the stamp of the file read.
Expected<StampedText, FileError> read_stamped_text_file(const std::filesystem::path& path);

// What proves later that a file is still as a reading saw it, so that a write made from what
// was read never lands over a change made since (a save by an editor, say): the stamp where it
// proves that (StampedText's rule), else the bytes read, as a digest. A file written in the
// same clock tick as the reading, to the same size, keeps its stamp, so only the bytes can
// tell it from the one read.
struct ReadingProof {
  std::optional<FileStamp> stamp;
  Sha256Digest digest{};  // of the bytes read; compared only where there is no stamp
};

// The proof of the reading that gave `read`.
ReadingProof proof_of_reading(const StampedText& read);

// Whether the file open at `fd` is still as the reading that gave `proof` saw it. Where the
// proof has no stamp, the file's bytes are read from `fd` (open for reading, at its start);
// a file that cannot be looked at or read counts as changed.
bool unchanged_since_reading(int fd, const ReadingProof& proof);

}  // namespace vell::util
