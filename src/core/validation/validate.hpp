#pragma once
// Validation of a loaded set: every check that needs no source links, in one pass that
// never stops at a finding and cannot fail.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// The validated set and all findings. The order of the findings is part of the contract and
/// never sorted: load findings, requirement findings (requirement by requirement, rule by
/// rule), need findings, orphans, cycles, missing directories, missing files.
struct Validation {
  repository::RequirementSet<repository::Validated> set;
  std::vector<model::Diagnostic> diagnostics;
};

/// Validates `set`, whose load findings move into the result (the validated set's own list is
/// empty); findings that name a key of an item file get its line and column.
Validation validate(repository::RequirementSet<repository::Unvalidated> set);

/// The set as `validate` would return it, for commands that drop every finding: no check
/// changes the set, so none is run, and the load findings are dropped too.
repository::RequirementSet<repository::Validated> validated_set(
    repository::RequirementSet<repository::Unvalidated> set);

}  // namespace vell::validation
