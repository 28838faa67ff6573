/*
 * Checks paths against the repository's boundary and turns a link that leads out of it into a
 * command error. The two overloads differ only in how they obtain the boundary; both then run one
 * loop that stops at the first offending path.
 */
#include "cli/outside_links.hpp"

#include "core/git/project_boundary.hpp"
#include "core/model/outside_links.hpp"

namespace vell::cli {

namespace {

util::Expected<void, CommandError> refuse_links_out_of(
    const model::Result<util::FolderBoundary>& repository,
    std::span<const std::filesystem::path> paths) {
  // A boundary that could not be determined fails the call, even when `paths` is empty.
  if (!repository) return util::unexpected(core_error(repository.error()));
  for (const std::filesystem::path& path : paths) {
    if (auto inside = model::refuse_link_out(*repository, path); !inside) {
      return util::unexpected(
          core_error(git::explain_link_out(inside.error(), *repository, false)));
    }
  }
  return {};
}

}  // namespace

util::Expected<void, CommandError> refuse_links_out(const std::filesystem::path& root,
                                                    const git::GitContext& git,
                                                    std::span<const std::filesystem::path> paths) {
  return refuse_links_out_of(git::repository_boundary(git, root), paths);
}

util::Expected<void, CommandError> refuse_links_out(const std::filesystem::path& root,
                                                    std::span<const std::filesystem::path> paths) {
  return refuse_links_out_of(git::project_boundary(root), paths);
}

}  // namespace vell::cli
