#pragma once
// Freeing a large set. Its records hold several hundred thousand separate allocations, whose
// freeing took one thread as long as a sixth of the whole load.

#include "core/repository/requirement_set.hpp"

namespace vell::repository {

/// Frees everything `set` holds, the contents of its records on several threads (fewer for a
/// small set); `set` is left empty.
void free_set(RequirementSetData&& set);

}  // namespace vell::repository
