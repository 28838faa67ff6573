#include "cli/outside_links.hpp"

#include "core/git/git_context.hpp"
#include "core/model/outside_links.hpp"

namespace vell::cli {

util::Expected<void, CommandError> refuse_links_out(const std::filesystem::path& root,
                                                    const std::filesystem::path& work_tree,
                                                    std::span<const std::filesystem::path> paths) {
  auto repository = model::repository_boundary(work_tree, root);
  if (!repository) return util::unexpected(core_error(repository.error()));
  for (const std::filesystem::path& path : paths) {
    if (auto inside = model::refuse_link_out(*repository, path); !inside) {
      return util::unexpected(core_error(inside.error()));
    }
  }
  return {};
}

util::Expected<void, CommandError> refuse_links_out(const std::filesystem::path& root,
                                                    std::span<const std::filesystem::path> paths) {
  // A repository git cannot open here (a bare one) has no work tree to hold the root: the
  // root is then the repository's top, as it is without git.
  auto git = git::GitContext::open(root);
  return refuse_links_out(root, git ? git->work_dir() : root, paths);
}

}  // namespace vell::cli
