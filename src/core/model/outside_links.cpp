#include "core/model/outside_links.hpp"

#include "util/path.hpp"

namespace vell::model {

Result<util::FolderBoundary> repository_boundary(const std::filesystem::path& work_tree,
                                                 const std::filesystem::path& root) {
  auto project = util::FolderBoundary::of(root);
  if (!project) return util::unexpected(io_error(root, project.error()));
  auto tree = util::FolderBoundary::of(work_tree);
  if (!tree) return util::unexpected(io_error(work_tree, tree.error()));
  if (util::path_starts_with(project->top(), tree->top())) return std::move(*tree);
  return std::move(*project);
}

Result<void> refuse_link_out(const util::FolderBoundary& repository,
                             const std::filesystem::path& path) {
  auto out = repository.link_out(path);
  if (!out) return util::unexpected(io_error(path, out.error()));
  if (*out)
    return util::unexpected(
        errors::LinkOutside{std::move((*out)->link), std::move((*out)->target)});
  return {};
}

}  // namespace vell::model
