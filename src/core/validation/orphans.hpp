#pragma once
// Requirements cut off from every traceability root.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/model/ids.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// The requirements, in identifier order, that are not of a root category and from which no
/// chain of `trace.parents` leads to a requirement of a root category. Parents that are not
/// requirements of the set lead nowhere. The answer depends only on the links, never on how
/// the identifiers sort. The pointers refer into the set.
std::vector<const model::RequirementId*> find_orphans(const repository::RequirementSetData& set);

/// One VL018 warning per orphan, in identifier order, at the `trace.parents` key.
std::vector<model::Diagnostic> orphan_findings(const repository::RequirementSetData& set);

}  // namespace vell::validation
