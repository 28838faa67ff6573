#pragma once
// The validation step of the commands that work on a validated set (lint, graph): the one
// place that turns a loaded set into a validated one with its findings.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands {

struct ValidationOutcome {
  repository::RequirementSet<repository::Validated> set;
  std::vector<model::Diagnostic> diagnostics;  // the load findings first, never re-sorted
};

// Validates a loaded set. Set validation is not built yet: until it is, this hands on the
// load findings and marks the set validated as it stands; then it becomes the one call to
// the validation module.
ValidationOutcome validate(repository::RequirementSet<> set);

}  // namespace vell::cli::commands
