#include "cli/hook/git_dir.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "util/path.hpp"

namespace vell::cli::hook {
namespace fs = std::filesystem;
namespace {

// An environment variable git reads, when set to something.
std::optional<fs::path> git_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}

// The path made absolute from the current directory, with links resolved as far as it exists.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path result = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : result;
}

}  // namespace

// A plain walk up the folders rather than libgit2's discovery: the hook goes into the `.git`
// next to the work tree, and a `.git` file is not followed.
std::optional<fs::path> find_git_parent(const fs::path& start) {
  return util::find_in_ancestors(start, [](const fs::path& dir) {
    std::error_code ec;
    const auto status = fs::symlink_status(dir / ".git", ec);
    return !ec && fs::exists(status);
  });
}

util::Expected<std::optional<HookPlace>, CommandError> hook_place(const fs::path& root) {
  const std::optional<fs::path> work_tree = git_variable("GIT_WORK_TREE");
  if (const std::optional<fs::path> git_dir = git_variable("GIT_DIR")) {
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::absolute(*git_dir, ec), ec);
    if (ec) {
      return util::unexpected(CommandError::error(
          "`GIT_DIR` names " + util::path_display(*git_dir) + ", which does not exist"));
    }
    return HookPlace{folder / "hooks", resolved(work_tree.value_or(fs::current_path(ec)))};
  }
  const auto git_parent = find_git_parent(root);
  if (!git_parent) return std::nullopt;
  return HookPlace{*git_parent / ".git" / "hooks", work_tree ? resolved(*work_tree) : *git_parent};
}

bool inside_git(const fs::path& start) {
  return git_variable("GIT_DIR").has_value() || find_git_parent(start).has_value();
}

}  // namespace vell::cli::hook
