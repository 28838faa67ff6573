#include "util/file_error.hpp"

#include <cstring>

namespace vell::util {
namespace {

// strerror_r comes in a GNU (returns char*) and an XSI (returns int) flavour.
[[maybe_unused]] const char* pick_message(const char* result, const char*) { return result; }
[[maybe_unused]] const char* pick_message(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string os_error_text(int error_number) {
  char buffer[256] = {};
  const char* text = pick_message(::strerror_r(error_number, buffer, sizeof buffer), buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

FileError file_error(const std::filesystem::path& path, int error_number) {
  return FileError{path, os_error_text(error_number), error_number};
}

}  // namespace vell::util
