#pragma once
// Whole-file reads and writes with OS errors as values: atomic replacement via a
// temporary file and rename, and exclusive creation that never leaves half a file.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace vell::util {

// A failed file operation: the path acted on and the OS message.
struct FileError {
  std::filesystem::path path;
  std::string message;  // "<strerror text> (os error <errno>)"
  int code = 0;         // the errno value
};

// Formats an errno value as "<strerror text> (os error <errno>)".
std::string os_error_text(int error_number);

// Reads the whole file as bytes.
Expected<std::string, FileError> read_file(const std::filesystem::path& path);

// The message of read_text_file for content that is not UTF-8 (code EILSEQ).
inline constexpr std::string_view kNotUtf8Message = "file content is not valid UTF-8";

// Reads the whole file as text; content that is not valid UTF-8 is an error.
Expected<std::string, FileError> read_text_file(const std::filesystem::path& path);

// Replaces the file (through a symlink: its target) with `bytes` via fsync and rename.
Expected<void, FileError> replace_file_atomically(const std::filesystem::path& path,
                                                  std::string_view bytes);

// Creates a new file holding `bytes`; fails if it exists, removes it if writing fails.
Expected<void, FileError> create_file_exclusively(const std::filesystem::path& path,
                                                  std::string_view bytes);

}  // namespace vell::util
