#pragma once
// The whole Markdown requirements specification, made in parts on several threads and handed
// over in order as they are made, so that it is never held whole.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/verification_records.hpp"
#include "core/model/ids.hpp"
#include "report/report_input.hpp"
#include "util/ordered_parts.hpp"

namespace vell::report {

/// Where the document goes: each part in order; false stops the rendering, and no later part
/// comes.
using PartSink = util::TextSink;

/// Title and metadata, summary, needs attention, requirements, stakeholders and their needs,
/// and the three traceability tables, handed to `write` in parts made on up to `threads`
/// threads (0: as many as the set's size and the cores warrant); the text does not depend on
/// the number. Never fails.
void render_report(const ReportInput& input, const PartSink& write, std::size_t threads = 0);
/// The same document in one text.
std::string render_report(const ReportInput& input, std::size_t threads = 0);

/// Every requirement id by the level of its category (255 when unconfigured), then by id.
std::vector<model::RequirementId> ordered_ids(const ValidatedSet& set);

/// Why a requirement is suspect, in one phrase with the ids in backticks.
std::string suspect_text(const analysis::SuspectReason& reason);

}  // namespace vell::report
