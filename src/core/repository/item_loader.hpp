#pragma once
// Loading the item files into a set under construction: each file either becomes
// a record or a load diagnostic, never an error.

#include <cstddef>

#include "core/repository/requirement_set.hpp"
#include "util/folder_boundary.hpp"

namespace vell::repository {

/// Loads the item files below the set's requirements folder, then those below its needs and
/// stakeholders folders where these are directories, in walk order, reading them on `threads`
/// threads (0: as many as the machine's cores; fewer start for few files); the result does not
/// depend on the number. With `set.source` kIndex, the files and texts of the index in place of
/// a folder's walk, wherever the folder is in the work tree, in the walk's order. `Io` naming a
/// folder that cannot be listed; `LinkOutside` for a link to an item file or folder that leads
/// out of `repository`; the git error when the index cannot be listed or read.
model::Result<void> load_item_files(RequirementSetData& set, const util::FolderBoundary& repository,
                                    std::size_t threads);

}  // namespace vell::repository
