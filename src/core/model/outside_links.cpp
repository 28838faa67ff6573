/*
 * Decides how far the repository reaches and refuses paths whose links lead out of it. The
 * boundary is made first and then passed to the two checks; the folder check builds on the plain
 * one and adds a remedy to its error where one applies.
 */
#include "core/model/outside_links.hpp"

#include <system_error>

#include "toml/inline.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::model {

Result<util::FolderBoundary> repository_boundary(const std::filesystem::path& work_tree,
                                                 const std::filesystem::path& root,
                                                 const util::KeptOut& kept_out) {
  auto project = util::FolderBoundary::of(root, kept_out);
  if (!project) return util::unexpected(io_error(root, project.error()));
  auto tree = util::FolderBoundary::of(work_tree, kept_out);
  if (!tree) return util::unexpected(io_error(work_tree, tree.error()));
  // With work tree /w, a root of /w/reqs gives the boundary /w, while a root of /srv/reqs lies
  // outside it and becomes the boundary itself.
  if (util::path_starts_with(project->top(), tree->top())) return std::move(*tree);
  return std::move(*project);
}

Result<void> refuse_link_out(const util::FolderBoundary& repository,
                             const std::filesystem::path& path) {
  auto out = repository.link_out(path);
  // Two layers: the lookup itself may fail, and a successful one may have found no link leading
  // out.
  if (!out) return util::unexpected(io_error(path, out.error()));
  if (*out)
    return util::unexpected(
        errors::LinkOutside{std::move((*out)->link), std::move((*out)->target), {}});
  return {};
}

Result<void> refuse_folder_link_out(const util::FolderBoundary& repository,
                                    const std::filesystem::path& folder, std::string_view key) {
  auto inside = refuse_link_out(repository, folder);
  if (inside) return inside;
  const auto* refused = inside.error().get_if<errors::LinkOutside>();
  // Other errors, such as a failed lookup, pass through unchanged.
  if (refused == nullptr) return inside;
  // Where the folder itself lies: the link may be one of the folders holding it. A folder not
  // there yet is where the link leads.
  std::error_code error;
  std::filesystem::path lies = std::filesystem::canonical(folder, error);
  if (error) lies = refused->target;
  // A folder in git's folders is nothing to recommend.
  if (util::path_starts_with(lies, repository.top()) || repository.kept_out(lies)) return inside;
  // Copied because `refused` points into `inside`, which keeps its own error.
  errors::LinkOutside explained = *refused;
  // The path is made valid UTF-8 and quoted as a TOML string, so the suggested line can hold any
  // file name.
  explained.remedy =
      "to read the folder there, name it in .vell/config.toml instead, under [repository]: " +
      std::string(key) + " = " + toml::basic_string(util::utf8_lossy(lies.native()));
  return util::unexpected(VellError(std::move(explained)));
}

}  // namespace vell::model
