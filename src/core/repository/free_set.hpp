#pragma once
// Freeing a large set. Its records hold several hundred thousand separate allocations, whose
// freeing took one thread as long as a sixth of the whole load.

#include "core/repository/requirement_set.hpp"

namespace vell::repository {

/// Frees everything `set` holds, the contents of its records on several threads (fewer for a
/// small set); `set` is left empty.
void free_set(RequirementSetData&& set);

/// Frees the contents of every requirement and need the same way, keeping the maps, their ids
/// and the paths: what a report that names items and their files still needs. Only the records
/// are written to, so the ids and paths may be read meanwhile on another thread.
void drop_record_contents(RequirementSetData& set);

}  // namespace vell::repository
