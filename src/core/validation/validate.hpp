#pragma once
// Validation of a loaded set: every check that needs no source links, in one pass that
// never stops at a finding.

#include <string_view>
#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/model/vell_error.hpp"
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
/// empty); findings that name a key of an item file get its line and column, from the places
/// the set kept when loaded with placing_load_options(), else from the file read again. Fails
/// only when the identifier pattern cannot decide on an identifier (see lint_requirements).
model::Result<Validation> validate(repository::RequirementSet<repository::Unvalidated> set);

/// `validate` keeping only the findings about the item `id` (those whose subject it is), in
/// the same order; only those are placed. The checks still run over the whole set, as some
/// look across items.
model::Result<Validation> validate_about(repository::RequirementSet<repository::Unvalidated> set,
                                         std::string_view id);

/// How to load a set so that `validate` places its findings from what loading kept instead
/// of reading the item files again: the set keeps where each key a finding can name was
/// written (about 250 bytes per item).
repository::LoadOptions placing_load_options();

/// The set as `validate` would return it, for commands that drop every finding: no check
/// changes the set, so none is run, and the load findings are dropped too.
repository::RequirementSet<repository::Validated> validated_set(
    repository::RequirementSet<repository::Unvalidated> set);

}  // namespace vell::validation
