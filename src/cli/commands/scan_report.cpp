/*
 * Builds and prints the contents of a scan report. Links are grouped by activity through pointers
 * into the caller's list, and that grouping serves both to find activities without links and to
 * lay out the text form. The JSON form writes the links as a flat list instead.
 */
#include "cli/commands/scan_report.hpp"

#include <fmt/format.h>

#include "cli/output/findings_table.hpp"
#include "cli/output/style.hpp"
#include "util/path.hpp"

namespace vell::cli::commands::scan {

using vell::scan::SourceLink;

LinksByActivity group_by_activity(const std::vector<SourceLink>& links) {
  LinksByActivity grouped;
  // The pointers refer to the caller's elements, so `links` must not grow or shrink while the
  // grouping is in use.
  for (const SourceLink& link : links) grouped[link.activity].push_back(&link);
  return grouped;
}

std::vector<std::string> unlinked_activities(const repository::RequirementSetData& set,
                                             const LinksByActivity& linked) {
  std::vector<std::string> unlinked;
  for (const auto& [id, requirement] : set.requirements) {
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      // Compares by identifier alone, so one link covers every activity that shares its
      // identifier.
      if (!linked.contains(activity.id)) unlinked.push_back(activity.id);
    }
  }
  return unlinked;
}

// Suite `Parser`, test `Empty` and case `tab` give `Parser.Empty [case "tab"]`; as a group without
// a case, the same test gives `Parser.Empty (all tests in the group)`.
std::string test_description(const SourceLink& link) {
  if (!link.test_name) return "(no test declaration)";
  std::string text =
      link.suite ? fmt::format("{}.{}", *link.suite, *link.test_name) : *link.test_name;
  if (link.group) text = fmt::format("{} (all tests in the group)", text);
  if (link.case_name) text = fmt::format("{} [case \"{}\"]", text, *link.case_name);
  return text;
}

void print_text(const Output& out, const Report& report, const std::filesystem::path& repo_root) {
  const bool styled = out.styled();
  const LinksByActivity grouped = group_by_activity(report.links);
  // Counts links, not activities: three links to two activities, one of them without a test, print
  // as 3, 2 and 1.
  std::size_t unattached = 0;
  for (const auto& [activity, links] : grouped) {
    out.text(fmt::format("\n  {}\n", paint(activity, Style{.bold = true}, styled)));
    for (const SourceLink* link : links) {
      const Style description_style{link->test_name ? Colour::kCyan : Colour::kYellow};
      if (!link->test_name) ++unattached;
      out.text(fmt::format("     {} {}:{}  {}\n", paint("·", Style{.dim = true}, styled),
                           util::path_display(link->path), link->line,
                           paint(test_description(*link), description_style, styled)));
    }
  }
  const auto bold = [&](std::size_t count) {
    return paint(std::to_string(count), Style{.bold = true}, styled);
  };
  // The activity count comes from the links, so it includes names no requirement defines and need
  // not add up with the unlinked count to the set's total.
  out.text(fmt::format(
      "\n  {} links to {} activities  ·  {} not attached to a test  ·  {} activities not "
      "linked to tests\n",
      bold(report.links.size()), bold(grouped.size()), bold(unattached),
      bold(report.unlinked_activities.size())));
  if (!report.diagnostics.empty()) {
    out.text("\n");
    lint_table(out, report.diagnostics, repo_root);
  }
}

// All three keys are written even when their lists are empty, so a reader always finds an array.
void write_json(util::JsonWriter& out, const Report& report) {
  out.begin_object();
  out.key("links");
  out.begin_array();
  for (const SourceLink& link : report.links) vell::scan::write_json(out, link);
  out.end_array();
  out.key("unlinked_activities");
  out.begin_array();
  for (const std::string& activity : report.unlinked_activities) out.string(activity);
  out.end_array();
  out.key("diagnostics");
  out.begin_array();
  for (const model::Diagnostic& diagnostic : report.diagnostics) {
    model::write_json(out, diagnostic);
  }
  out.end_array();
  out.end_object();
}

}  // namespace vell::cli::commands::scan
