#include "core/repository/item_file_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/atomic_file.hpp"
#include "util/file_descriptor.hpp"
#include "util/utf8.hpp"

namespace vell::repository {
namespace {

// Item files are small: the first read usually takes the whole file, the second sees its end.
constexpr std::size_t kChunk = 16384;

}  // namespace

util::Expected<std::string, std::string> read_item_file_text(const std::filesystem::path& path) {
  // Non-blocking, so a FIFO named like an item file reads as empty instead of hanging the load.
  const util::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return util::unexpected(util::os_error_text(errno));
  std::string text;
  char chunk[kChunk];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return util::unexpected(util::os_error_text(errno));
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  if (!util::is_valid_utf8(text)) return util::unexpected(std::string(util::kNotUtf8Message));
  return text;
}

}  // namespace vell::repository
