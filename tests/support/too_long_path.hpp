#pragma once
// A chain of directories nested so deep that the innermost ones cannot be opened by their
// path (it is longer than the system accepts): a directory that fails to list, even for root,
// whom permissions do not stop. The chain is made and removed through directory descriptors,
// since no path reaches its bottom.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vell::test_support {

class TooLongPath {
 public:
  /// Makes `dir`/`name`, then directories of 200-byte names inside each other below it, as
  /// many as it takes to pass the longest path by a few levels.
  TooLongPath(const std::filesystem::path& dir, std::string name)
      : dir_(dir), name_(std::move(name)) {
    int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    std::string next = name_;
    for (int level = 0; level < kLevels && fd >= 0; ++level) {
      ::mkdirat(fd, next.c_str(), 0755);
      const int inner = ::openat(fd, next.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = inner;
      next = std::string(200, static_cast<char>('a' + level % 26));
    }
    if (fd >= 0) ::close(fd);
  }
  ~TooLongPath() {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    remove_below(fd, name_);
    ::close(fd);
  }
  TooLongPath(const TooLongPath&) = delete;
  TooLongPath& operator=(const TooLongPath&) = delete;

 private:
  static constexpr int kLevels = 24;

  static void remove_below(int parent, const std::string& name) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      for (char c = 'a'; c <= 'z'; ++c) remove_below(fd, std::string(200, c));
      ::close(fd);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  }

  std::filesystem::path dir_;
  std::string name_;
};

}  // namespace vell::test_support
