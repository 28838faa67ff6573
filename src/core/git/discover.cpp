#include "core/git/discover.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::git::detail {
namespace {

namespace fs = std::filesystem;

bool is_dir(const fs::path& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What the library requires of a repository folder: HEAD, objects and refs.
bool looks_like_git_dir(const fs::path& dir) {
  struct stat info {};
  return is_file(dir / "HEAD") && is_dir(dir / "objects", info) && is_dir(dir / "refs", info);
}

// A configuration that makes the repository bare or moves its work tree, or that this search
// cannot read, is the library's to interpret.
bool plain_config(const fs::path& git_dir) {
  auto text = util::read_file(git_dir / "config");
  if (!text) return false;
  std::string lower = *text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("worktree") != std::string::npos) return false;
  for (std::string_view line : util::split(lower, '\n')) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start, 4) != "bare") continue;
    const std::size_t equals = line.find('=', start);
    if (equals == std::string_view::npos) return false;
    const std::size_t value = line.find_first_not_of(" \t", equals + 1);
    if (value == std::string_view::npos || line.substr(value, 5) != "false") return false;
  }
  return true;
}

}  // namespace

Discovered discover(const fs::path& start) {
  std::error_code error;
  const fs::path real = fs::canonical(start, error);
  if (error) return {};  // the library cannot start from it either
  struct stat first {};
  if (!is_dir(real, first)) return {Discovered::Kind::kAskLibrary, {}, {}};
  for (fs::path dir = real;; dir = dir.parent_path()) {
    struct stat info {};
    // The library does not cross into another file system unless asked to.
    if (!is_dir(dir, info) || info.st_dev != first.st_dev) return {};
    if (looks_like_git_dir(dir)) return {Discovered::Kind::kAskLibrary, {}, {}};
    const fs::path dot_git = dir / ".git";
    struct stat git_info {};
    if (::lstat(dot_git.c_str(), &git_info) == 0) {
      // git and the library trust a repository only when this user owns both folders.
      const bool plain = S_ISDIR(git_info.st_mode) && git_info.st_uid == ::geteuid() &&
                         info.st_uid == ::geteuid() && looks_like_git_dir(dot_git) &&
                         plain_config(dot_git);
      if (!plain) return {Discovered::Kind::kAskLibrary, {}, {}};
      return {Discovered::Kind::kPlain, dir, dot_git};
    }
    if (!dir.has_relative_path()) return {};
  }
}

}  // namespace vell::git::detail
