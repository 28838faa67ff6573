/*
 * Each question about the repository opens a GitContext of its own, so no state is kept between
 * calls.
 */
#include "cli/hook/git_dir.hpp"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/git/git_context.hpp"

namespace vell::cli::hook {
namespace fs = std::filesystem;

util::Expected<std::optional<HookPlace>, CommandError> hook_place(const fs::path& root) {
  auto git = git::GitContext::open(root);
  if (!git) return util::unexpected(core_error(git.error()));
  if (!git->has_repository()) {
    // An empty refusal means no repository was found, which is no error; otherwise repo() supplies
    // the reason.
    if (git->refusal().empty()) return std::nullopt;
    return util::unexpected(core_error(git->repo().error()));
  }
  std::error_code ec;
  fs::path top = fs::canonical(git->work_dir(), ec);
  if (ec) top = git->work_dir();
  return HookPlace{git->hooks_dir(), std::move(top)};
}

bool judging_a_commit() {
  const char* index = std::getenv("GIT_INDEX_FILE");
  // An empty variable counts as unset.
  return index != nullptr && *index != '\0';
}

bool inside_git(const fs::path& start) {
  // A root that does not exist yet (init makes it) belongs to the repository of its nearest
  // folder that does.
  fs::path folder = start;
  // The error code only keeps is_directory from throwing. With only /a existing, /a/b/c climbs to
  // /a; the climb ends at the file system root at the latest.
  std::error_code ec;
  while (!fs::is_directory(folder, ec) && folder.has_relative_path()) folder = folder.parent_path();
  auto git = git::GitContext::open(folder);
  return git && (git->has_repository() || !git->refusal().empty());
}

}  // namespace vell::cli::hook
