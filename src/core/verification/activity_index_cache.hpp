#pragma once
// The activity index of each project's requirements folder, kept for the life of the process
// so that every `verifies` decorator of a test suite costs the same whatever the suite's size.
// This is the one piece of mutable state the core keeps across calls: a few projects, the least
// recently used dropped first, each behind its own mutex, so lookups from several threads at
// once are safe. A child made by `fork` starts with none of its parent's indexes (whose mutexes
// a thread it does not have may have held).

#include <filesystem>
#include <string_view>

#include "core/verification/activity_lookup.hpp"

namespace vell::verification {

// The answer of searching the requirements folder that the configuration of the project at
// `project` names, now: the configuration is loaded again only when its file changed, and the
// folder is searched through its index (`ActivityIndex`). The configuration and the folder are
// the repository's own (the top of the git work tree the project lies in, else the project):
// one that a link inside the repository leads out of it is refused, not read.
ActivityLookup find_activity_in_project(const std::filesystem::path& project,
                                        std::string_view activity_id);

}  // namespace vell::verification
