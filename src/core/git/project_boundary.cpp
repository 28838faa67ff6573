#include "core/git/project_boundary.hpp"

#include "core/git/git_context.hpp"
#include "core/git/tree_path.hpp"
#include "core/model/outside_links.hpp"
#include "util/path.hpp"

namespace vell::git {

model::Result<util::FolderBoundary> repository_boundary(const GitContext& git,
                                                        const std::filesystem::path& root) {
  util::KeptOut kept_out{{}, ".git"};
  // GIT_DIR may name a folder of any name in the work tree; a linked work tree shares the
  // hooks and configuration of its common folder.
  for (std::filesystem::path folder : {git.git_dir(), git.common_dir()}) {
    if (!folder.empty()) kept_out.folders.push_back(std::move(folder));
  }
  return model::repository_boundary(git.work_dir(), root, kept_out);
}

model::Result<util::FolderBoundary> project_boundary(const std::filesystem::path& root) {
  // A repository git cannot open here (a bare one) has no work tree to hold the root: the
  // root is then the repository's top, as it is without git.
  auto git = GitContext::open(root);
  if (!git) return model::repository_boundary(root, root, util::KeptOut{{}, ".git"});
  return repository_boundary(*git, root);
}

model::VellError explain_link_out(model::VellError error, const util::FolderBoundary& repository,
                                  bool among_items) {
  namespace fs = std::filesystem;
  const auto* refused = error.get_if<model::errors::LinkOutside>();
  if (refused == nullptr || !refused->remedy.empty()) return error;
  const fs::path top(repository.top());
  // A link into git's folders of this repository leads nowhere another repository holds.
  if (!top.has_relative_path() || util::path_starts_with(refused->target, top) ||
      repository.kept_out(refused->target)) {
    return error;
  }
  auto holder = GitContext::open(top.parent_path());
  if (!holder || !holder->has_repository()) return error;
  const fs::path holder_top = detail::resolved_path(holder->work_dir());
  if (util::paths_equal(top, holder_top) || !util::path_starts_with(top, holder_top) ||
      !util::path_starts_with(refused->target, holder_top)) {
    return error;
  }
  // A linked work tree nested in its main one is the same repository: nothing to move.
  auto own = GitContext::open(top);
  if (!own || !own->has_repository() ||
      util::paths_equal(own->common_dir(), holder->common_dir())) {
    return error;
  }
  const bool submodule = util::path_starts_with(detail::resolved_path(own->git_dir()),
                                                 holder->common_dir() / "modules");
  model::errors::LinkOutside explained = *refused;
  explained.remedy =
      "`" + model::shown_name(top) + "` is " +
      (submodule ? "a submodule of `" : "a repository of its own inside `") +
      model::shown_name(holder_top) +
      "`, and vell keeps to its own files: move what the link leads to into it" +
      (among_items ? ", or name a folder outside it in .vell/config.toml instead "
                     "(`requirements_dir`, say)"
                   : "");
  return model::VellError(std::move(explained));
}

}  // namespace vell::git
