#include "cli/hook/git_dir.hpp"

#include <system_error>

namespace vell::cli::hook {

// A plain walk up the folders rather than libgit2's discovery: the hook goes into the `.git`
// next to the work tree whatever git's configuration says, and a `.git` file is not followed.
std::optional<std::filesystem::path> find_git_parent(const std::filesystem::path& start) {
  std::filesystem::path dir = start;
  while (true) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(dir / ".git", ec);
    if (!ec && std::filesystem::exists(status)) return dir;
    if (!dir.has_relative_path()) return std::nullopt;
    dir = dir.parent_path();
  }
}

}  // namespace vell::cli::hook
