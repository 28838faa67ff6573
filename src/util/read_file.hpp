#pragma once
// The one file reader, in two ways of waiting. Files vell owns are read without ever waiting,
// so that a FIFO or a device named like one of them cannot hang a command: a FIFO without a
// writer reads as empty. Files the user names are read as `cat` reads them: the reading waits
// for a FIFO's writer and for every byte up to the end, however slowly it comes, and another
// thread can end the wait when the bytes are no longer wanted.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/expected.hpp"
#include "util/file_descriptor.hpp"
#include "util/file_error.hpp"

namespace vell::util {

/// How a file's reads treat bytes that have not arrived yet.
enum class Waiting {
  kNever,  // neither the open nor a read blocks: no writer or no data yet reads as the end
           // or fails with EAGAIN
  kAsCat,  // waits for a FIFO's writer and for data, however long, until the end or a cancel
};

/// Ends the waits of reads from another thread. Once cancelled, every read given it fails
/// with ECANCELED, one that waits at once.
class ReadCancel {
 public:
  ReadCancel();
  ReadCancel(const ReadCancel&) = delete;
  ReadCancel& operator=(const ReadCancel&) = delete;
  ~ReadCancel() = default;

  void cancel();
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  /// Readable once cancelled; -1 when none could be made, and waits then look every tenth
  /// of a second.
  int wake_fd() const { return wake_.get(); }

 private:
  std::atomic<bool> cancelled_{false};
  FileDescriptor wake_;
};

/// A file opened for reading front to back; faults are errno values.
class FileInput {
 public:
  /// Opens `path` for reading. The open itself never blocks; with kAsCat the first read of a
  /// FIFO waits for its writer instead, where `cancel` (which must outlive the input) can end
  /// the wait.
  static Expected<FileInput, int> open(const std::filesystem::path& path, Waiting waiting,
                                       const ReadCancel* cancel = nullptr);

  /// Copies up to `capacity` further bytes into `out`; 0 means the end.
  Expected<std::size_t, int> read(char* out, std::size_t capacity);
  /// The size of a regular file when it was opened; 0 for anything else.
  std::size_t size_hint() const { return size_hint_; }

 private:
  FileInput(int fd, Waiting waiting, const ReadCancel* cancel, std::size_t size_hint,
            bool awaits_writer)
      : fd_(fd),
        waiting_(waiting),
        cancel_(cancel),
        size_hint_(size_hint),
        awaits_writer_(awaits_writer) {}

  FileDescriptor fd_;
  Waiting waiting_;
  const ReadCancel* cancel_;
  std::size_t size_hint_;
  bool awaits_writer_;  // a FIFO not yet seen with a writer: a read would take that as the end
};

/// Reads the whole file as bytes, never waiting.
Expected<std::string, FileError> read_file(const std::filesystem::path& path);

// The message of read_text_file for content that is not UTF-8 (code EILSEQ).
inline constexpr std::string_view kNotUtf8Message = "file content is not valid UTF-8";

// Reads the whole file as text, never waiting; content that is not valid UTF-8 is an error.
Expected<std::string, FileError> read_text_file(const std::filesystem::path& path);

}  // namespace vell::util
