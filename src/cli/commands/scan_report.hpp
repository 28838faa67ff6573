#pragma once
// What `vell scan` shows: the links grouped by the activity they name, the activities no
// annotation names, the link findings, and their text and JSON forms.

#include <map>
#include <string>
#include <vector>

#include "cli/output/output.hpp"
#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::scan {

/// Links by the activity identifier they name, keys in byte order, each list in scan order.
using LinksByActivity = std::map<std::string, std::vector<const vell::scan::SourceLink*>>;

struct Report {
  std::vector<vell::scan::SourceLink> links;     // in scan order
  std::vector<std::string> unlinked_activities;  // requirement by requirement, file order
  std::vector<model::Diagnostic> diagnostics;    // the link findings, paths as shown
};

/// Groups `links` (which must outlive the result) by activity.
LinksByActivity group_by_activity(const std::vector<vell::scan::SourceLink>& links);

/// The activities of all requirements, in identifier order and each requirement's file order,
/// that no link names; an identifier defined twice is listed twice.
std::vector<std::string> unlinked_activities(const repository::RequirementSetData& set,
                                             const LinksByActivity& linked);

/// What a link's row says of its test: "(no test declaration)" without one, else the test
/// name (behind "{suite}." when there is a suite), then " (all tests in the group)" for a
/// group and " [case \"{case}\"]" when the annotation names a case.
std::string test_description(const vell::scan::SourceLink& link);

/// The text form: an activity line and a row per link, the count line, and the findings
/// table after an empty line when there are findings.
void print_text(const Output& out, const Report& report, const std::filesystem::path& repo_root);

/// {links, unlinked_activities, diagnostics}.
void write_json(util::JsonWriter& out, const Report& report);

}  // namespace vell::cli::commands::scan
