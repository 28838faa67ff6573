#pragma once
// A failed file-system operation as a value: the path acted on and the OS error.

#include <filesystem>
#include <string>

namespace vell::util {

// A failed file operation: the path acted on and the OS message.
struct FileError {
  std::filesystem::path path;
  std::string message;  // "<strerror text> (os error <errno>)"
  int code = 0;         // the errno value
};

// Formats an errno value as "<strerror text> (os error <errno>)".
std::string os_error_text(int error_number);

// The error of an operation on `path` that failed with `error_number`.
FileError file_error(const std::filesystem::path& path, int error_number);

}  // namespace vell::util
