#pragma once
// The whole Markdown requirements specification, built in one buffer.

#include <string>
#include <vector>

#include "core/analysis/verification_records.hpp"
#include "core/model/ids.hpp"
#include "report/report_input.hpp"

namespace vell::report {

/// Title and metadata, summary, needs attention, requirements, stakeholders and their needs,
/// and the three traceability tables. Never fails.
std::string render_report(const ReportInput& input);

/// Every requirement id by the level of its category (255 when unconfigured), then by id.
std::vector<model::RequirementId> ordered_ids(const ValidatedSet& set);

/// Why a requirement is suspect, in one phrase with the ids in backticks.
std::string suspect_text(const analysis::SuspectReason& reason);

}  // namespace vell::report
