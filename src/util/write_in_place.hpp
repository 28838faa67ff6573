#pragma once
// Writing a file the user names the way the shell's `>` does: into the file itself, so that
// a device, a pipe behind /dev/stdout, a hard link or a symlink's target receives the bytes
// and a file the user may not write stays unwritten.

#include <filesystem>
#include <string_view>

#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

// Writes every byte of `bytes` to `fd`, resuming after short writes and interrupted calls;
// returns 0, or the errno of the write that failed (EIO for one that wrote nothing).
int write_all(int fd, std::string_view bytes);

// Opens `path` for writing, creating it with mode 0666 less the creation mask or truncating
// it, and writes `bytes`; no folder is created. A failure part-way leaves what was written.
Expected<void, FileError> write_file_in_place(const std::filesystem::path& path,
                                              std::string_view bytes);

}  // namespace vell::util
