#include "core/git/commit_hook.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/git/git_program.hpp"
#include "core/git/tree_path.hpp"
#include "util/path.hpp"

namespace vell::git {

model::Result<std::vector<std::string>> paths_in_commit(const std::filesystem::path& dir) {
  // Only names below `dir` and relative to it, NUL-separated so that every byte of a name
  // arrives as it is; nothing after "--" is taken for a revision.
  auto listed = detail::run_git(
      dir, {"diff", "--cached", "--name-only", "--relative", "--no-renames", "-z", "--"});
  if (!listed) return util::unexpected(std::move(listed).error());
  std::vector<std::string> paths;
  std::string_view rest = *listed;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    if (end != 0) paths.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return paths;
}

model::Result<std::vector<std::string>> files_in_commit(const std::filesystem::path& root,
                                                        const std::vector<std::string>& files) {
  if (files.empty()) return std::vector<std::string>{};
  auto staged = paths_in_commit(root);
  if (!staged) return util::unexpected(std::move(staged).error());
  std::vector<std::string> included;
  for (const std::string& file : files) {
    const auto below_root = util::strip_root(file, root);
    if (below_root && std::any_of(staged->begin(), staged->end(), [&](const std::string& path) {
          return util::paths_equal(path, *below_root);
        })) {
      included.push_back(file);
    }
  }
  return included;
}

std::optional<std::filesystem::path> hooks_folder_elsewhere(
    const std::filesystem::path& work_dir, const std::filesystem::path& hooks_dir) {
  // Only a configured folder counts: asked without one, git names its own hooks folder.
  auto configured = detail::run_git_status(work_dir, {"config", "--get", "core.hooksPath"});
  if (!configured || !configured->success()) return std::nullopt;
  auto folder = detail::run_git(work_dir, {"rev-parse", "--git-path", "hooks"});
  if (!folder) return std::nullopt;
  std::string_view named = *folder;
  if (!named.empty() && named.back() == '\n') named.remove_suffix(1);
  if (named.empty()) return std::nullopt;
  const std::filesystem::path runs_from(named);
  const std::filesystem::path resolved =
      detail::resolved_path(runs_from.is_absolute() ? runs_from : work_dir / runs_from);
  if (util::paths_equal(resolved, detail::resolved_path(hooks_dir))) return std::nullopt;
  return runs_from;
}

}  // namespace vell::git
