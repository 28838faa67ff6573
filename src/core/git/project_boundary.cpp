#include "core/git/project_boundary.hpp"

#include "core/git/git_context.hpp"
#include "core/model/outside_links.hpp"

namespace vell::git {

model::Result<util::FolderBoundary> project_boundary(const std::filesystem::path& root) {
  // A repository git cannot open here (a bare one) has no work tree to hold the root: the
  // root is then the repository's top, as it is without git.
  auto git = GitContext::open(root);
  return model::repository_boundary(git ? git->work_dir() : root, root);
}

}  // namespace vell::git
