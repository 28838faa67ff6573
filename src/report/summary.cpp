/*
 * Counts the loaded set and appends the summary as short Markdown tables and sentences. Each
 * helper makes its own pass over the borrowed input and shares no state with the others, so only
 * their call order decides the layout. Rows follow the configuration or a fixed list where there
 * is one, which keeps the output independent of how requirements happen to be ordered.
 */
#include "report/summary.hpp"

#include <array>
#include <map>
#include <string_view>

#include "core/analysis/verification_status.hpp"
#include "report/text.hpp"

namespace vell::report {
namespace {

// The label goes in unescaped, so callers pass either a fixed name or text already put through
// cell.
void count_row(std::string& out, std::string_view label, std::size_t count) {
  out += "| ";
  out += label;
  out += " | ";
  out += std::to_string(count);
  out += " |\n";
}

void write_lifecycle(std::string& out, const ReportInput& input) {
  std::map<std::string_view, std::size_t> counts;
  // The keys are views into the requirements' own texts, so the loop must bind by reference; views
  // into a copy would dangle.
  for (const auto& [id, requirement] : input.set.requirements) ++counts[requirement.state];
  out += "### Lifecycle state\n\n| State | Count |\n|---|---:|\n";
  for (const std::string& state : input.set.config.lifecycle.states) {
    const auto found = counts.find(state);
    if (found == counts.end()) continue;
    count_row(out, cell(state), found->second);
    // Removing each printed state leaves only unconfigured ones for the loop below. With states
    // Draft and Approved configured and counts Approved 2, Odd 1, the rows are Approved 2, then
    // Odd 1; Draft is skipped.
    counts.erase(found);
  }
  for (const auto& [state, count] : counts) count_row(out, cell(state), count);
  out += '\n';
}

// Counts verification records, not requirements, and prints zero rows too. The enum value is the
// index, so the names must stay in the enum's order and both arrays must grow with it.
void write_statuses(std::string& out, const ReportInput& input) {
  std::array<std::size_t, 6> counts{};
  for (const auto& [id, verification] : input.statuses) {
    ++counts[static_cast<std::size_t>(verification.status)];
  }
  static constexpr std::array<std::string_view, 6> kNames{"Verified",    "Suspect", "Failed",
                                                          "In progress", "Planned", "Gap"};
  out += "### Verification\n\n| Status | Count |\n|---|---:|\n";
  for (std::size_t at = 0; at < kNames.size(); ++at) count_row(out, kNames[at], counts[at]);
  out += '\n';
}

void write_need_sentence(std::string& out, const ReportInput& input) {
  std::size_t satisfied = 0;
  for (const auto& [id, status] : analysis::satisfaction_closure(input.set)) {
    if (status == analysis::SatisfactionStatus::kSatisfied) ++satisfied;
  }
  out += "### Stakeholder needs\n\n" + std::to_string(satisfied) + " of " +
         std::to_string(input.set.needs.size()) +
         " needs are satisfied by at least one requirement.\n\n";
}

void write_by_category(std::string& out, const ReportInput& input) {
  struct Counts {
    std::size_t total = 0;
    std::size_t verified = 0;
    std::size_t gap = 0;
  };
  std::map<std::string_view, Counts> counts;
  for (const auto& [id, requirement] : input.set.requirements) {
    Counts& entry = counts[requirement.category];
    ++entry.total;
    // Other statuses, or no record, add to the total only: one verified, one gap and one planned
    // requirement give 3, 1 and 1.
    if (const auto status = input.statuses.find(id); status != input.statuses.end()) {
      if (status->second.status == analysis::ClosureStatus::kVerified) ++entry.verified;
      if (status->second.status == analysis::ClosureStatus::kGap) ++entry.gap;
    }
  }
  out +=
      "### By category\n\n| Category | Name | Total | Verified | Gap |\n"
      "|---|---|---:|---:|---:|\n";
  for (const auto& [key, category] : sorted_categories(input.set.config)) {
    const auto found = counts.find(key);
    // A configured category that no requirement uses still gets its row, filled with zeros.
    const Counts entry = found == counts.end() ? Counts{} : found->second;
    out += "| `" + key + "` | ";
    append_cell(out, category->name);
    out += " | " + std::to_string(entry.total) + " | " + std::to_string(entry.verified) + " | " +
           std::to_string(entry.gap) + " |\n";
  }
  out += '\n';
}

}  // namespace

void write_summary(std::string& out, const ReportInput& input) {
  out += "## Summary\n\n";
  out += std::to_string(input.set.requirements.size()) + " requirements, " +
         std::to_string(input.set.needs.size()) + " stakeholder needs, " +
         std::to_string(input.set.stakeholders.size()) + " stakeholders.\n\n";
  write_lifecycle(out, input);
  write_statuses(out, input);
  // Skipped without needs, as "0 of 0" would tell the reader nothing.
  if (!input.set.needs.empty()) write_need_sentence(out, input);
  write_by_category(out, input);
}

}  // namespace vell::report
