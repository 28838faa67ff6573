#pragma once
// Writing a file the user names the way the shell's `>` does: into the file itself, so that
// a device, a pipe behind /dev/stdout, a hard link or a symlink's target receives the bytes
// and a file the user may not write stays unwritten.

#include <filesystem>
#include <string_view>
#include <utility>

#include "util/expected.hpp"
#include "util/file_descriptor.hpp"
#include "util/file_error.hpp"

namespace vell::util {

// Writes every byte of `bytes` to `fd`, resuming after short writes and interrupted calls;
// returns 0, or the errno of the write that failed (EIO for one that wrote nothing).
int write_all(int fd, std::string_view bytes);

// Opens `path` for writing, creating it with mode 0666 less the creation mask or truncating
// it, and writes `bytes`; no folder is created. A failure part-way leaves what was written.
Expected<void, FileError> write_file_in_place(const std::filesystem::path& path,
                                              std::string_view bytes);

// The same for a text written in parts as it is made, so that a long one is never held whole:
// the file is opened as write_file_in_place opens it, each part goes in with write_all, and
// finish() closes it and tells the first failure.
class InPlaceFile {
 public:
  static Expected<InPlaceFile, FileError> open(const std::filesystem::path& path);

  // Writes the part unless an earlier write failed; false once one has, and later parts are
  // dropped.
  bool write(std::string_view bytes);
  // Closes the file: the first failed write's error, else the close's.
  Expected<void, FileError> finish();

 private:
  InPlaceFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  std::filesystem::path path_;
  FileDescriptor fd_;
  int error_ = 0;
};

}  // namespace vell::util
