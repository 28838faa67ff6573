#pragma once
// Checks of the `verifies` annotations found in the sources against the activities of a
// validated set.

#include <span>
#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"

namespace vell::validation {

/// First, in link order: VL028 for a link naming an activity no requirement defines, else
/// VL030 when the link is attached to no test; both at the annotation's line, column 1. Then,
/// in activity identifier order, VL029 for each linked activity that has a hand-written
/// `status`, at its requirement's file with the field path but no line. Where several
/// activities share an identifier, the first in identifier and list order counts. Reads no
/// file.
std::vector<model::Diagnostic> link_diagnostics(
    const repository::RequirementSet<repository::Validated>& set,
    std::span<const scan::SourceLink> links);

}  // namespace vell::validation
