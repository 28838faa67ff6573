#include "util/write_in_place.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_descriptor.hpp"

namespace vell::util {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

Expected<InPlaceFile, FileError> InPlaceFile::open(const std::filesystem::path& path) {
  int opened = -1;
  do {
    // A FIFO blocks here until a reader comes, as it does for the shell.
    opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return unexpected(file_error(path, errno));
  return InPlaceFile(path, opened);
}

bool InPlaceFile::write(std::string_view bytes) {
  if (error_ == 0) error_ = write_all(fd_.get(), bytes);
  return error_ == 0;
}

Expected<void, FileError> InPlaceFile::finish() {
  int error = error_;
  // The close can be the first to report that the data did not reach the file; an
  // interrupted close has still released the descriptor.
  if (const int close_error = fd_.close_now(); error == 0 && close_error != EINTR) {
    error = close_error;
  }
  if (error != 0) return unexpected(file_error(path_, error));
  return {};
}

Expected<void, FileError> write_file_in_place(const std::filesystem::path& path,
                                              std::string_view bytes) {
  auto file = InPlaceFile::open(path);
  if (!file) return unexpected(std::move(file).error());
  file->write(bytes);
  return file->finish();
}

}  // namespace vell::util
