#pragma once
// Whole-file writes with OS errors as values: atomic replacement via a temporary file and
// rename, and exclusive creation that never leaves half a file.

#include <filesystem>
#include <string_view>

#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

// Replaces the file (through a symlink: its target) with `bytes` via fsync and rename.
Expected<void, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes);

// Creates a new file holding `bytes` with mode 0666 less the creation mask; fails if it
// exists, removes it if writing fails.
Expected<void, FileError> create_file_exclusively(const std::filesystem::path& path,
                                                  std::string_view bytes);

}  // namespace vell::util
