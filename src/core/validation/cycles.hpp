#pragma once
// Traceability cycles: requirements that reach themselves through parents, dependencies,
// derivations or refinements.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/model/ids.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// One cycle's members, sorted bytewise; the pointers refer into the set.
using Cycle = std::vector<const model::RequirementId*>;

/// The strongly connected components of the trace graph with two or more members, or with
/// one member that links to itself, in the order the components are found.
std::vector<Cycle> detect_cycles(const repository::RequirementSetData& set);

/// One VL017 per member of each cycle, members in sorted order, at the `trace` key.
std::vector<model::Diagnostic> cycle_findings(const repository::RequirementSetData& set);

}  // namespace vell::validation
