#pragma once
// The "## Requirements" section: one subsection per configured category, one block per
// requirement with its attributes, statement, links, parameters, plan, activities and review.

#include <string>

#include "report/report_input.hpp"

namespace vell::report {

/// Appends the whole section to `out`. Requirements of unconfigured categories are left out.
void write_categories(std::string& out, const ReportInput& input);

}  // namespace vell::report
