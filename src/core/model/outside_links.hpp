#pragma once
// Files and folders of vell's own are those of the repository it works in: one that a
// symbolic link inside the repository leads out of it is refused before it is read or
// written, whoever committed the link.

#include <filesystem>
#include <string_view>

#include "core/model/vell_error.hpp"
#include "util/folder_boundary.hpp"

namespace vell::model {

/// The repository of the project at `root` as the boundary its own files must stay inside:
/// the top of the git work tree `work_tree` it lies in, or without one (`work_tree` is then
/// the root, or a work tree the root is not part of) the root itself; what `kept_out` names
/// (git's own folders) counts as outside. Io when any of them cannot be followed.
Result<util::FolderBoundary> repository_boundary(const std::filesystem::path& work_tree,
                                                 const std::filesystem::path& root,
                                                 const util::KeptOut& kept_out);

/// LinkOutside when `path` leads out of the repository through a link inside it; Io when it
/// cannot be followed (a loop of links).
Result<void> refuse_link_out(const util::FolderBoundary& repository,
                             const std::filesystem::path& path);

/// refuse_link_out for an item folder the configuration names under `key`
/// (`requirements_dir`, say): the refusal adds that naming where the folder lies in the
/// configuration works, since a folder configured outside the repository is the user's choice.
Result<void> refuse_folder_link_out(const util::FolderBoundary& repository,
                                    const std::filesystem::path& folder, std::string_view key);

}  // namespace vell::model
