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

// git's test of a HEAD file: a link into refs/, a symbolic ref into refs/ or a commit id.
bool valid_head(const fs::path& head) {
  struct stat info {};
  if (::lstat(head.c_str(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) {
    std::error_code error;
    const fs::path target = fs::read_symlink(head, error);
    return !error && target.native().starts_with("refs/");
  }
  // git reads no more of it than this.
  constexpr std::size_t kHeadBytes = 255;
  auto text = util::read_file(head);
  if (!text) return false;
  std::string_view start = std::string_view(*text).substr(0, kHeadBytes);
  start = start.substr(0, start.find('\0'));
  if (start.starts_with("ref:")) {
    std::string_view name = start.substr(4);
    while (!name.empty() &&
           (name[0] == ' ' || name[0] == '\t' || name[0] == '\n' || name[0] == '\r')) {
      name.remove_prefix(1);
    }
    if (name.starts_with("refs/")) return true;
  }
  // A detached HEAD: a SHA-1 id in hexadecimal, whatever follows it.
  constexpr std::size_t kIdDigits = 40;
  return start.size() >= kIdDigits &&
         std::all_of(start.begin(), start.begin() + kIdDigits, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool searchable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

fs::path common_dir(const fs::path& git_dir) {
  auto text = util::read_file(git_dir / "commondir");
  if (!text) return git_dir;
  std::string_view named = *text;
  while (named.ends_with('\n') || named.ends_with('\r')) named.remove_suffix(1);
  const fs::path common{std::string(named)};
  return common.is_absolute() ? common : git_dir / common;
}

bool is_git_directory(const fs::path& dir) {
  if (!valid_head(dir / "HEAD")) return false;
  const fs::path common = common_dir(dir);
  return searchable(common / "objects") && searchable(common / "refs");
}

std::optional<fs::path> nested_repository(const fs::path& dot_git) {
  struct stat info {};
  if (::stat(dot_git.c_str(), &info) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode)) {
    if (is_git_directory(dot_git)) return dot_git;
    return std::nullopt;
  }
  auto text = util::read_file(dot_git);
  // git takes a ".git" file it cannot open or read for a repository all the same.
  if (!text) return dot_git;
  std::string_view line = *text;
  constexpr std::string_view kPrefix = "gitdir: ";
  if (!line.starts_with(kPrefix)) return std::nullopt;
  while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
  line = line.substr(0, line.find('\0'));
  if (line.size() <= kPrefix.size()) return std::nullopt;
  fs::path git_dir{std::string(line.substr(kPrefix.size()))};
  if (git_dir.is_relative()) git_dir = dot_git.parent_path() / git_dir;
  if (!is_git_directory(git_dir)) return std::nullopt;
  return git_dir;
}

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
    if (is_git_directory(dir)) return {Discovered::Kind::kAskLibrary, {}, {}};
    const fs::path dot_git = dir / ".git";
    struct stat git_info {};
    if (::lstat(dot_git.c_str(), &git_info) == 0) {
      // git and the library trust a repository only when this user owns both folders.
      const bool plain = S_ISDIR(git_info.st_mode) && git_info.st_uid == ::geteuid() &&
                         info.st_uid == ::geteuid() && is_git_directory(dot_git) &&
                         plain_config(dot_git);
      if (!plain) return {Discovered::Kind::kAskLibrary, {}, {}};
      return {Discovered::Kind::kPlain, dir, dot_git};
    }
    if (!dir.has_relative_path()) return {};
  }
}

}  // namespace vell::git::detail
