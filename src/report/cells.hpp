#pragma once
// The Status and Evidence columns of one verification activity.

#include <string>

#include "core/analysis/verification_records.hpp"
#include "core/model/verification.hpp"
#include "report/report_input.hpp"

namespace vell::report {

/// The activity's state in the requirement's verification record ("Planned" when the record
/// or the activity is missing); not escaped.
std::string activity_label(const analysis::RequirementVerification* verification,
                           std::string_view activity_id);

/// Recorded tests with their commit, else the linked tests not yet run, else the hand-written
/// date, evidence and expected result; ready to stand in a table cell as it is.
std::string evidence_cell(const ReportInput& input, const model::VerificationActivity& activity);

}  // namespace vell::report
