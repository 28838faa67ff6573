#pragma once
// The "## Summary" section: counts, lifecycle states, statuses, needs and categories.

#include <string>

#include "report/report_input.hpp"

namespace vell::report {

/// Appends the section to `out`.
void write_summary(std::string& out, const ReportInput& input);

}  // namespace vell::report
