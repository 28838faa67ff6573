// Tracked files that a sparse checkout leaves out of the work tree. git keeps them in its
// index, marked skip-worktree, so `git status` is clean; a reader of the work tree alone would
// take them for deleted.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/git/git_context.hpp"
#include "core/git/git_program.hpp"
#include "core/git/tree_path.hpp"
#include "util/path.hpp"

namespace vell::git {
namespace {

// Only an index of version 3 or later has room for the skip-worktree mark; most repositories
// keep version 2, and their index is not read beyond its first bytes.
bool index_may_mark_skipped(const std::filesystem::path& git_dir) {
  std::ifstream index(git_dir / "index", std::ios::binary);
  unsigned char header[8] = {};
  if (!index.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (header[0] != 'D' || header[1] != 'I' || header[2] != 'R' || header[3] != 'C') return false;
  const std::uint32_t version = (std::uint32_t{header[4]} << 24) |
                                (std::uint32_t{header[5]} << 16) | (std::uint32_t{header[6]} << 8) |
                                std::uint32_t{header[7]};
  return version >= 3;
}

bool absent(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace

std::optional<std::string> GitContext::path_in_work_tree(const std::filesystem::path& path) const {
  if (!has_repository()) return std::nullopt;
  const auto rest = util::strip_root(detail::resolved_path(path), detail::resolved_path(work_dir_));
  if (!rest) return std::nullopt;
  return rest->generic_string();
}

model::Result<std::vector<std::size_t>> GitContext::files_outside_checkout(
    std::span<const std::filesystem::path> dirs) const {
  std::vector<std::size_t> counts(dirs.size(), 0);
  if (!has_repository() || !index_may_mark_skipped(git_dir_)) return counts;

  std::vector<std::optional<std::string>> in_tree(dirs.size());
  // Paths as git knows them, taken literally: a folder name with `*` or `:` means itself.
  std::vector<std::string> args = {"--literal-pathspecs", "ls-files", "-t", "-z", "--"};
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    in_tree[i] = path_in_work_tree(dirs[i]);
    if (in_tree[i]) args.push_back(in_tree[i]->empty() ? "." : *in_tree[i]);
  }
  if (args.size() == 5) return counts;  // no folder inside the work tree
  auto listed = detail::run_git(work_dir_, std::move(args));
  if (!listed) return util::unexpected(std::move(listed).error());

  // One record per file: its tag ("S" for skip-worktree), a space and its path.
  std::string_view rest = *listed;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    const std::string_view record = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (record.size() < 3 || record[0] != 'S' || record[1] != ' ') continue;
    const std::string_view path = record.substr(2);
    // A file still present holds what the work tree reads; only a missing one is hidden.
    if (!absent(work_dir_ / path)) continue;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      if (!in_tree[i]) continue;
      const std::string& dir = *in_tree[i];
      if (dir.empty() ||
          (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/')) {
        ++counts[i];
        break;
      }
    }
  }
  return counts;
}

}  // namespace vell::git
