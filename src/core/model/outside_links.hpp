#pragma once
// Files and folders of vell's own are those of the repository it works in: one that a
// symbolic link inside the repository leads out of it is refused before it is read or
// written, whoever committed the link.

#include <filesystem>

#include "core/model/vell_error.hpp"
#include "util/folder_boundary.hpp"

namespace vell::model {

/// The repository of the project at `root` as the boundary its own files must stay inside:
/// the top of the git work tree `work_tree` it lies in, or without one (`work_tree` is then
/// the root, or a work tree the root is not part of) the root itself. Io when either cannot be
/// followed.
Result<util::FolderBoundary> repository_boundary(const std::filesystem::path& work_tree,
                                                 const std::filesystem::path& root);

/// LinkOutside when `path` leads out of the repository through a link inside it; Io when it
/// cannot be followed (a loop of links).
Result<void> refuse_link_out(const util::FolderBoundary& repository,
                             const std::filesystem::path& path);

}  // namespace vell::model
