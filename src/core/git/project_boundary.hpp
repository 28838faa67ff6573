#pragma once
// The repository whose files vell keeps as its own, for a project found without loading it.

#include <filesystem>

#include "core/model/vell_error.hpp"
#include "util/folder_boundary.hpp"

namespace vell::git {

/// The repository of the project at `root` as the boundary its own files must stay inside: the
/// top of the git work tree found from the root as loading finds it, or the root itself without
/// one (or where git cannot open the one there, a bare repository, say). Io when either cannot
/// be followed.
model::Result<util::FolderBoundary> project_boundary(const std::filesystem::path& root);

}  // namespace vell::git
