#pragma once
// The blocks of the "## Requirements" section: one per requirement with its attributes,
// statement, links, parameters, plan, activities and review.

#include <string>

#include "report/report_input.hpp"

namespace vell::report {

/// Appends the requirement's block to `out`; `verification` is its record, or nullptr.
void write_requirement_block(std::string& out, const ReportInput& input,
                             const model::Requirement& requirement,
                             const analysis::RequirementVerification* verification);

}  // namespace vell::report
