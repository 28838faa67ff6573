#include "report/document.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "core/evidence/upstream.hpp"
#include "report/cells.hpp"
#include "report/requirement_sections.hpp"
#include "report/summary.hpp"
#include "report/text.hpp"
#include "util/date.hpp"

namespace vell::report {
namespace {

constexpr std::size_t kInitialCapacity = 65536;
constexpr std::string_view kEmptyList = "\u2014";

const analysis::RequirementVerification* verification_of(const ReportInput& input,
                                                         const model::RequirementId& id) {
  const auto found = input.statuses.find(id);
  return found == input.statuses.end() ? nullptr : &found->second;
}

std::string backticked(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) {
    if (!out.empty()) out += ", ";
    out += '`' + id + '`';
  }
  return out;
}

void metadata_row(std::string& out, std::string_view label, std::string_view value) {
  out += "| **";
  out += label;
  out += "** | ";
  append_cell(out, value);
  out += " |\n";
}

std::string change_text(std::size_t changed) {
  if (changed == 0) return "no requirement changes since";
  if (changed == 1) return "1 requirement file changed since";
  return std::to_string(changed) + " requirement files changed since";
}

void write_metadata(std::string& out, const ReportInput& input) {
  const config::ProjectMeta& project = input.set.config.project;
  out += "| | |\n|---|---|\n";
  metadata_row(out, "Version", project.version.to_string());
  metadata_row(out, "Date", util::format_date(input.today));
  if (project.classification) metadata_row(out, "Classification", *project.classification);
  if (project.mission_phase) metadata_row(out, "Mission phase", *project.mission_phase);
  if (const auto& organization = project.organization) {
    const std::optional<std::string>& shown = organization->program ? organization->program
                                              : organization->responsible_engineer
                                                  ? organization->responsible_engineer
                                                  : organization->center;
    if (shown) metadata_row(out, "Organization", *shown);
  }
  if (input.head) {
    std::string commit = "`" + input.head->substr(0, 12) + "`";
    if (input.uncommitted) commit += " plus uncommitted changes to requirements";
    metadata_row(out, "Commit", commit);
  }
  if (input.baseline) {
    std::string text = "`" + input.baseline->tag + "`";
    if (input.baseline->date) text += " (" + util::format_date(*input.baseline->date) + ")";
    text += ", " + change_text(input.baseline->changed_files);
    metadata_row(out, "Baseline", text);
  }
  out += '\n';
}

std::string why_text(const analysis::RequirementVerification& verification) {
  std::string out;
  auto reason = [&](const std::string& text) {
    if (!out.empty()) out += "; ";
    out += text;
  };
  for (const auto& [activity, state] : verification.activities) {
    const bool failed = state.kind == analysis::ActivityState::Kind::kFailed ||
                        (state.kind == analysis::ActivityState::Kind::kManual && state.status &&
                         *state.status == "Failed");
    if (failed) reason("`" + activity + "` failed");
  }
  for (const analysis::SuspectReason& suspect : verification.suspect_reasons) {
    reason(suspect_text(suspect));
  }
  return out;
}

void write_attention(std::string& out, const ReportInput& input,
                     const std::vector<model::RequirementId>& order) {
  bool any = false;
  for (const model::RequirementId& id : order) {
    const analysis::RequirementVerification* verification = verification_of(input, id);
    if (verification == nullptr || (verification->status != analysis::ClosureStatus::kSuspect &&
                                    verification->status != analysis::ClosureStatus::kFailed)) {
      continue;
    }
    if (!any) out += "## Needs attention\n\n| Requirement | Status | Why |\n|---|---|---|\n";
    any = true;
    out += "| `" + id.str() + "` | ";
    out += status_label(verification->status);
    out += " | ";
    append_cell(out, why_text(*verification));
    out += " |\n";
  }
  if (any) out += '\n';
}

void write_stakeholders(std::string& out, const ReportInput& input) {
  if (input.set.stakeholders.empty()) return;
  out += "## Stakeholders\n\n| Stakeholder | Name | Role | Organization |\n|---|---|---|---|\n";
  for (const auto& [id, stakeholder] : input.set.stakeholders) {
    out += "| `" + id.str() + "` | ";
    append_cell(out, stakeholder.name);
    out += " | ";
    if (stakeholder.role) append_cell(out, *stakeholder.role);
    out += " | ";
    if (stakeholder.organization) append_cell(out, *stakeholder.organization);
    out += " |\n";
  }
  out += '\n';
}

std::string joined_raw(const std::vector<std::string_view>& ids) {
  std::string out;
  for (const std::string_view id : ids) {
    if (!out.empty()) out += ", ";
    out += id;
  }
  return out;
}

void write_needs(std::string& out, const ReportInput& input) {
  if (input.set.needs.empty()) return;
  std::map<std::string_view, std::vector<std::string_view>> satisfied_by;
  for (const auto& [id, requirement] : input.set.requirements) {
    for (const model::NeedId& need : requirement.trace.satisfies) {
      satisfied_by[need.str()].push_back(id.str());
    }
  }
  out +=
      "## Stakeholder needs\n\n| Need | Title | State | Stakeholders | Satisfied by |\n"
      "|---|---|---|---|---|\n";
  for (const auto& [id, need] : input.set.needs) {
    out += "| `" + id.str() + "` | ";
    append_cell(out, need.title);
    out += " | ";
    append_cell(out, need.state);
    out += " | ";
    std::vector<std::string_view> stakeholders;
    for (const model::StakeholderId& stakeholder : need.stakeholders) {
      stakeholders.push_back(stakeholder.str());
    }
    append_cell(out, joined_raw(stakeholders));
    out += " | ";
    const auto found = satisfied_by.find(id.str());
    if (found == satisfied_by.end()) {
      out += "**unsatisfied**";
    } else {
      append_cell(out, joined_raw(found->second));
    }
    out += " |\n";
  }
  out += '\n';
}

void write_trace_matrix(std::string& out, const ReportInput& input,
                        const std::vector<model::RequirementId>& order) {
  out +=
      "## Traceability matrix\n\n| ID | Title | Category | Parents | Satisfies |\n"
      "|---|---|---|---|---|\n";
  for (const model::RequirementId& id : order) {
    const model::Requirement& requirement = input.set.requirements.at(id);
    out += "| `" + id.str() + "` | ";
    append_cell(out, requirement.title);
    out += " | ";
    append_cell(out, requirement.category);
    out += " | ";
    out += requirement.trace.parents.empty() ? std::string(kEmptyList)
                                             : id_list(requirement.trace.parents);
    out += " | ";
    out += requirement.trace.satisfies.empty() ? std::string(kEmptyList)
                                               : id_list(requirement.trace.satisfies);
    out += " |\n";
  }
  out += '\n';
}

// The needs a requirement serves, directly or through its ancestors.
std::string needs_text(const ReportInput& input, const model::RequirementId& id) {
  std::vector<std::string> needs;
  for (const std::string& item : evidence::upstream_ids(input.set, id)) {
    if (input.set.needs.contains(model::NeedId(item))) needs.push_back(item);
  }
  return needs.empty() ? std::string(kEmptyList) : backticked(needs);
}

void write_verification_matrix(std::string& out, const ReportInput& input,
                               const std::vector<model::RequirementId>& order) {
  out +=
      "## Verification traceability\n\n| Needs | Requirement | Activity | Status | Evidence |\n"
      "|---|---|---|---|---|\n";
  for (const model::RequirementId& id : order) {
    const model::Requirement& requirement = input.set.requirements.at(id);
    if (requirement.verification.activities.empty()) continue;
    const std::string needs = needs_text(input, id);
    const analysis::RequirementVerification* verification = verification_of(input, id);
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      out += "| " + needs + " | `" + id.str() + "` | `" + activity.id + "` | ";
      append_cell(out, activity_label(verification, activity.id));
      out += " | ";
      out += evidence_cell(input, activity);
      out += " |\n";
    }
  }
  out += '\n';
}

void write_verification_summary(std::string& out, const ReportInput& input,
                                const std::vector<model::RequirementId>& order) {
  out +=
      "## Verification summary\n\n| ID | Title | Method | Level | Activities | Status |\n"
      "|---|---|---|---|---:|---|\n";
  for (const model::RequirementId& id : order) {
    const model::Requirement& requirement = input.set.requirements.at(id);
    out += "| `" + id.str() + "` | ";
    append_cell(out, requirement.title);
    out += " | ";
    append_cell(out, requirement.verification.method);
    out += " | ";
    append_cell(out, requirement.verification.level);
    out += " | " + std::to_string(requirement.verification.activities.size()) + " | ";
    if (const auto* verification = verification_of(input, id)) {
      out += status_label(verification->status);
    }
    out += " |\n";
  }
}

}  // namespace

std::vector<model::RequirementId> ordered_ids(const ValidatedSet& set) {
  std::vector<std::pair<std::uint8_t, const model::RequirementId*>> keyed;
  keyed.reserve(set.requirements.size());
  for (const auto& [id, requirement] : set.requirements) {
    keyed.emplace_back(category_level(set.config, requirement.category), &id);
  }
  // The map already gives id order, so a stable sort by level alone orders by (level, id).
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<model::RequirementId> out;
  out.reserve(keyed.size());
  for (const auto& [level, id] : keyed) out.push_back(*id);
  return out;
}

std::string suspect_text(const analysis::SuspectReason& reason) {
  const std::string ids = backticked(reason.ids);
  switch (reason.kind) {
    case analysis::SuspectReason::Kind::kRequirementChanged:
      return "changed since " + ids + " passed";
    case analysis::SuspectReason::Kind::kTestsUnchanged:
      return ids + " passed again with unchanged tests after it changed";
    case analysis::SuspectReason::Kind::kUpstreamChanged:
      return "upstream changed: " + ids;
  }
  return ids;
}

std::string render_report(const ReportInput& input) {
  std::string out;
  out.reserve(kInitialCapacity);
  const config::ProjectMeta& project = input.set.config.project;
  out += "# " + project.name + " \u2014 Requirements Specification\n\n";
  if (project.description) {
    append_inline(out, *project.description);
    out += "\n\n";
  }
  write_metadata(out, input);
  write_summary(out, input);
  write_attention(out, input, ordered_ids(input.set));
  write_categories(out, input);
  write_stakeholders(out, input);
  write_needs(out, input);
  write_trace_matrix(out, input, ordered_ids(input.set));
  write_verification_matrix(out, input, ordered_ids(input.set));
  write_verification_summary(out, input, ordered_ids(input.set));
  return out;
}

}  // namespace vell::report
