/*
 * Walks a colon-separated search path entry by entry, passing over those that are not absolute,
 * and returns the first candidate that stat and faccessat accept; a rejected candidate only
 * affects the errno reported at the end.
 */
#include "util/program_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vell::util {
namespace {

// The search path of a process without PATH, as the C library's own lookup takes it.
std::string default_search_path() {
  const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  // The size confstr reports counts the terminating NUL, which the string must not keep.
  path.resize(size - 1);
  return path;
}

}  // namespace

Expected<std::string, int> find_program(const std::string& program,
                                        std::optional<std::string_view> search_path) {
  if (program.find('/') != std::string::npos) return program;
  if (program.empty()) return unexpected(ENOENT);
  // Held in a local because `rest` and `entry` are views into it when no search path is given.
  const std::string fallback = search_path ? std::string() : default_search_path();
  std::string_view rest = search_path ? *search_path : std::string_view(fallback);
  int error = ENOENT;
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (entry.starts_with('/')) {
      std::string candidate(entry);
      if (!candidate.ends_with('/')) candidate += '/';
      candidate += program;
      struct stat status {};
      if (::stat(candidate.c_str(), &status) == 0) {
        if (S_ISREG(status.st_mode) &&
            ::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
          return candidate;
        }
        // The search goes on: a later executable still wins, and a later entry without the file
        // leaves EACCES in place.
        error = EACCES;
      } else if (errno == EACCES) {
        error = EACCES;
      }
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return unexpected(error);
}

}  // namespace vell::util
