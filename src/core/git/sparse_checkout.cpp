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
#include "core/git/libgit2.hpp"
#include "core/git/tree_path.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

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

struct SparseSettings {
  bool sparse = false;  // core.sparseCheckout
  bool cone = false;    // core.sparseCheckoutCone
};

// The two settings as git takes them from every level of its configuration, the work tree's
// own (`config.worktree`, where `git sparse-checkout` writes them) included. Version 4 of the
// index, which `feature.manyFiles` chooses, has room for the mark too, so the index alone does
// not tell a sparse checkout; but git applies none without the patterns file, and only a
// checkout that has one needs the git program for this.
model::Result<SparseSettings> sparse_settings(const std::filesystem::path& git_dir,
                                              const std::filesystem::path& work_dir) {
  SparseSettings settings;
  std::error_code error;
  if (!std::filesystem::exists(git_dir / "info" / "sparse-checkout", error)) return settings;
  auto run = detail::run_git_status(
      work_dir, {"config", "--type=bool", "--get-regexp", "^core\\.sparsecheckout(cone)?$"});
  if (!run) return util::unexpected(std::move(run).error());
  if (run->signal == 0 && run->exit_code == 1) return settings;  // neither is set
  if (!run->success()) {
    return util::unexpected(detail::git_failure(detail::git_error_line(run->err)));
  }
  // Every occurrence, in the order git reads them: the last one counts.
  for (std::string_view line : util::split_lines(run->out)) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const bool value = util::trim_whitespace(line.substr(space + 1)) == "true";
    (line.substr(0, space) == "core.sparsecheckout" ? settings.sparse : settings.cone) = value;
  }
  return settings;
}

}  // namespace

std::optional<std::string> GitContext::path_in_work_tree(const std::filesystem::path& path) const {
  if (!has_repository()) return std::nullopt;
  const auto rest = util::strip_root(detail::resolved_path(path), detail::resolved_path(work_dir_));
  if (!rest) return std::nullopt;
  return rest->generic_string();
}

model::Result<OutsideCheckout> GitContext::files_outside_checkout(
    std::span<const std::filesystem::path> paths) const {
  OutsideCheckout outside;
  outside.counts.assign(paths.size(), 0);
  if (!has_repository() || !index_may_mark_skipped(git_dir_)) return outside;
  auto settings = sparse_settings(git_dir_, work_dir_);
  if (!settings) return util::unexpected(std::move(settings).error());
  if (!settings->sparse) return outside;
  outside.cone = settings->cone;

  std::vector<std::optional<std::string>> in_tree(paths.size());
  // Paths as git knows them, taken literally: a folder name with `*` or `:` means itself.
  std::vector<std::string> args = {"--literal-pathspecs", "ls-files", "-t", "-z", "--"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    in_tree[i] = path_in_work_tree(paths[i]);
    if (in_tree[i]) args.push_back(in_tree[i]->empty() ? "." : *in_tree[i]);
  }
  if (args.size() == 5) return outside;  // nothing inside the work tree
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
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!in_tree[i]) continue;
      const std::string& at = *in_tree[i];
      if (at.empty() || path == at ||
          (path.size() > at.size() && path.starts_with(at) && path[at.size()] == '/')) {
        ++outside.counts[i];
        break;
      }
    }
  }
  return outside;
}

}  // namespace vell::git
