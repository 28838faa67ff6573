#include "core/git/commit_hook.hpp"

#include <string>
#include <string_view>

#include "core/git/git_context.hpp"
#include "core/git/git_program.hpp"
#include "core/git/tree_path.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"

namespace vell::git {

std::filesystem::path GitContext::common_dir() const {
  if (git_dir_.empty()) return {};
  // A linked work tree's git folder holds only what is its own; `commondir` names the folder
  // of everything shared, relative to the git folder unless absolute, as git reads it.
  std::filesystem::path common = git_dir_;
  if (auto named = util::read_file(git_dir_ / "commondir")) {
    std::string_view text = *named;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (!text.empty()) {
      const std::filesystem::path path(text);
      common = path.is_absolute() ? path : git_dir_ / path;
    }
  }
  return detail::resolved_path(common);
}

std::filesystem::path GitContext::hooks_dir() const {
  if (git_dir_.empty()) return {};
  return common_dir() / "hooks";
}

model::Result<std::optional<std::filesystem::path>> hooks_folder_elsewhere(
    const std::filesystem::path& work_dir, const std::filesystem::path& hooks_dir) {
  // Only a configured folder counts: asked without one, git names its own hooks folder.
  auto configured = detail::run_git_status(work_dir, {"config", "--get", "core.hooksPath"});
  if (!configured) return util::unexpected(std::move(configured).error());
  if (!configured->success()) return std::optional<std::filesystem::path>();
  auto folder = detail::run_git(work_dir, {"rev-parse", "--git-path", "hooks"});
  if (!folder) return std::optional<std::filesystem::path>();
  std::string_view named = *folder;
  if (!named.empty() && named.back() == '\n') named.remove_suffix(1);
  if (named.empty()) return std::optional<std::filesystem::path>();
  const std::filesystem::path runs_from(named);
  const std::filesystem::path resolved =
      detail::resolved_path(runs_from.is_absolute() ? runs_from : work_dir / runs_from);
  if (util::paths_equal(resolved, detail::resolved_path(hooks_dir))) {
    return std::optional<std::filesystem::path>();
  }
  return std::optional<std::filesystem::path>(runs_from);
}

}  // namespace vell::git
