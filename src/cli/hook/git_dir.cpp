#include "cli/hook/git_dir.hpp"

#include <system_error>

#include "util/path.hpp"

namespace vell::cli::hook {

// A plain walk up the folders rather than libgit2's discovery: the hook goes into the `.git`
// next to the work tree whatever git's configuration says, and a `.git` file is not followed.
std::optional<std::filesystem::path> find_git_parent(const std::filesystem::path& start) {
  return util::find_in_ancestors(start, [](const std::filesystem::path& dir) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(dir / ".git", ec);
    return !ec && std::filesystem::exists(status);
  });
}

}  // namespace vell::cli::hook
