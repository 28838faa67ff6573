#include "util/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_descriptor.hpp"
#include "util/utf8.hpp"

namespace vell::util {
namespace {

// Enough for a typical item file in one read when the size is unknown (pipes, /proc).
constexpr std::size_t kChunk = 16384;

}  // namespace

Expected<std::string, FileError> read_file(const std::filesystem::path& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return unexpected(file_error(path, errno));
  // Reading straight into the string, sized one byte past the file, takes a regular file in
  // one read and sees its end with the next.
  struct stat info {};
  const std::size_t expected = ::fstat(fd.get(), &info) == 0 && info.st_size > 0
                                   ? static_cast<std::size_t>(info.st_size)
                                   : 0;
  std::string bytes(expected > 0 ? expected + 1 : kChunk, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(2 * bytes.size());
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return unexpected(file_error(path, errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

Expected<std::string, FileError> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (bytes && !is_valid_utf8(*bytes)) {
    return unexpected(FileError{path, std::string(kNotUtf8Message), EILSEQ});
  }
  return bytes;
}

}  // namespace vell::util
