#pragma once
// Scratch directories and whole-file helpers shared by the unit tests and the benchmarks.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace vell::test_support {

/// Reads a whole file (empty when missing).
inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Writes a whole file, creating its parent directories.
inline void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

/// A fresh directory under the system's temporary folder, removed with everything in it.
/// Its path is canonical, so it compares equal to what the system reports for it.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "vell-test-")
      : ScratchDir(prefix, std::filesystem::temp_directory_path()) {}
  /// A directory below `parent` instead of the temporary directory; `path()` is empty when it
  /// cannot be made there.
  ScratchDir(std::string_view prefix, const std::filesystem::path& parent) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = std::filesystem::canonical(pattern);
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (path_.empty()) return;
    // Tests take permissions away to provoke errors; give them back so removal works.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// `relative` below the directory.
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path_ / relative;
  }
  /// Writes `text` at `relative` below the directory, creating folders on the way.
  void write(std::string_view relative, std::string_view text) const {
    write_text(path_ / relative, text);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vell::test_support
