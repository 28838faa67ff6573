#pragma once
// The repository whose files vell keeps as its own. git's own folders are not among them,
// though they lie in the work tree: a link committed there would have vell write git's
// configuration or a hook, which git then runs.

#include <filesystem>

#include "core/model/vell_error.hpp"
#include "util/folder_boundary.hpp"

namespace vell::git {

class GitContext;

/// The repository of the project at `root` as the boundary its own files must stay inside: the
/// top of `git`'s work tree when the root lies in it, else the root, either without the
/// repository's git folder and common folder and without any folder or file named `.git` (the
/// git folder of a repository nested in it, or where a `.git` file leads). Io when it cannot be
/// followed.
model::Result<util::FolderBoundary> repository_boundary(const GitContext& git,
                                                        const std::filesystem::path& root);

/// The same for a project not loaded: the work tree found from the root as loading finds it,
/// or none (without one, or where git cannot open the one there, a bare repository, say).
model::Result<util::FolderBoundary> project_boundary(const std::filesystem::path& root);

/// `error`, and where it is a refusal of a link that leads from the repository bounded by
/// `repository` into one that holds it (a submodule into its superproject), with what the
/// user can do: move what the link leads to, or, for a link among the item files and folders
/// (`among_items`), which the configuration can name elsewhere, name a folder in it.
model::VellError explain_link_out(model::VellError error, const util::FolderBoundary& repository,
                                  bool among_items);

}  // namespace vell::git
