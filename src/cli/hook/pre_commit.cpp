#include "cli/hook/pre_commit.hpp"

#include <string>
#include <system_error>

#include "cli/file_write.hpp"
#include "cli/hook/git_dir.hpp"
#include "util/read_file.hpp"
#include "util/managed_block.hpp"
#include "util/path.hpp"

namespace vell::cli::hook {
namespace fs = std::filesystem;

util::Expected<HookInstall, CommandError> install(const fs::path& repo_root, bool dry_run) {
  std::error_code ec;
  const fs::path root = fs::canonical(repo_root, ec);
  if (ec) return util::unexpected(os_error(ec));
  const auto git_parent = find_git_parent(root);
  if (!git_parent) {
    return util::unexpected(
        CommandError::error("no .git directory found from " + util::path_display(repo_root)));
  }
  const fs::path hooks_dir = *git_parent / ".git" / "hooks";
  const fs::path hook_path = hooks_dir / "pre-commit";

  const bool exists = fs::exists(fs::status(hook_path, ec)) && !ec;
  std::string current(kShebang);
  if (exists) {
    auto text = util::read_text_file(hook_path);
    if (!text) return util::unexpected(CommandError::error(text.error().message));
    current = std::move(*text);
  }
  const std::string_view action =
      current.find(kBeginMarker) != std::string::npos ? "updated" : "installed";
  if (dry_run) return HookInstall{hook_path, action};

  if (auto made = make_folders(hooks_dir); !made) return util::unexpected(made.error());
  // An existing entry, a dangling link included, is written through its link.
  const std::string spliced = util::splice_managed(current, kBeginMarker, kEndMarker, kBody);
  if (auto written = write_text_file(hook_path, spliced); !written) {
    return util::unexpected(written.error());
  }
  fs::permissions(hook_path, static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
  if (ec) return util::unexpected(os_error(ec));
  return HookInstall{hook_path, action};
}

}  // namespace vell::cli::hook
