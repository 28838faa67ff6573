/*
 * Builds the Markdown block of one requirement by appending to the caller's string, so nothing is
 * returned and earlier text stays untouched. The public function fixes the order of the parts and
 * skips those that are absent or empty; the helpers write the attribute line, the quoted statement
 * and the two tables. Each part ends with a blank line, which keeps Markdown from running it into
 * the next one.
 */
#include "report/requirement_sections.hpp"

#include <string_view>

#include "core/model/parameter.hpp"
#include "report/cells.hpp"
#include "report/text.hpp"
#include "util/utf8.hpp"

namespace vell::report {
namespace {

constexpr std::string_view kDot = " \u00b7 ";

// Type, state and priority are written even when empty; the others appear only when set. Each
// optional item brings its own leading separator, so skipping one leaves no stray dot.
void write_attributes(std::string& out, const model::Requirement& requirement,
                      const analysis::RequirementVerification* verification) {
  out += "**Type** ";
  append_inline(out, requirement.type);
  out += kDot;
  out += "**State** ";
  append_inline(out, requirement.state);
  out += kDot;
  out += "**Priority** ";
  append_inline(out, requirement.priority);
  if (requirement.criticality) {
    out += kDot;
    out += "**Criticality** ";
    append_inline(out, *requirement.criticality);
  }
  if (verification != nullptr) {
    out += kDot;
    out += "**Verification** ";
    out += status_label(verification->status);
  }
  if (requirement.tbd) {
    out += kDot;
    out += "**TBD**";
  }
  if (requirement.tbr) {
    out += kDot;
    out += "**TBR**";
  }
  out += "\n\n";
}

// Lines are kept as written; only a carriage return that ends a line goes with its line feed.
void write_statement(std::string& out, std::string_view statement) {
  // Trimming first keeps blank quote lines off both ends, and a blank statement yields no quote at
  // all. The lines bypass append_inline, which would fold them into one and lose the statement's
  // own Markdown.
  const std::string_view trimmed = util::trim_whitespace(statement);
  if (!trimmed.empty()) {
    for (const std::string_view line : util::split_lines(trimmed)) {
      out += "> ";
      out += line;
      out += '\n';
    }
  }
  // Ends the quote: without a blank line, Markdown would take the following paragraph as a
  // continuation of it.
  out += '\n';
}

void write_parameters(std::string& out, const model::Requirement& requirement) {
  out += "| Parameter | Op | Value | Unit | Tolerance |\n|---|---|---|---|---|\n";
  for (const model::Parameter& parameter : requirement.parameters) {
    out += "| ";
    append_cell(out, parameter.name);
    out += " | ";
    append_cell(out, parameter.op);
    out += " | ";
    append_cell(out, model::value_text(parameter));
    out += " | ";
    // A missing unit leaves the cell empty, but the separators around it are still written so that
    // the tolerance stays in the fifth column.
    if (parameter.unit) append_cell(out, *parameter.unit);
    out += " | ";
    out += model::tolerance_text(parameter);
    out += " |\n";
  }
  out += '\n';
}

// Rows follow the order of the requirement's own plan, not of the verification record. That record
// may be nullptr and is handed on to activity_label as it is.
void write_activities(std::string& out, const ReportInput& input,
                      const model::Requirement& requirement,
                      const analysis::RequirementVerification* verification) {
  out += "| Activity | Name | Status | Evidence |\n|---|---|---|---|\n";
  for (const model::VerificationActivity& activity : requirement.verification.activities) {
    out += "| `";
    out += activity.id;
    out += "` | ";
    append_cell(out, activity.name);
    out += " | ";
    append_cell(out, activity_label(verification, activity.id));
    out += " | ";
    out += evidence_cell(input, activity);
    out += " |\n";
  }
  out += '\n';
}

}  // namespace

void write_requirement_block(std::string& out, const ReportInput& input,
                             const model::Requirement& requirement,
                             const analysis::RequirementVerification* verification) {
  out += "#### `";
  out += requirement.id.str();
  out += "` \u2014 ";
  // Folding whitespace matters here: a line feed inside the title would otherwise end the heading
  // early.
  append_inline(out, requirement.title);
  out += "\n\n";
  write_attributes(out, requirement, verification);
  write_statement(out, requirement.statement);
  if (requirement.rationale) {
    out += "**Rationale.** ";
    append_inline(out, *requirement.rationale);
    out += "\n\n";
  }
  if (requirement.notes) {
    out += "**Notes.** ";
    append_inline(out, *requirement.notes);
    out += "\n\n";
  }
  if (!requirement.assumptions.empty()) {
    out += "**Assumptions**\n\n";
    for (const auto& assumption : requirement.assumptions) {
      out += "- ";
      append_inline(out, assumption);
      out += '\n';
    }
    // Written once after the loop, so the items form one tight list and the blank line closes it.
    out += '\n';
  }
  if (!requirement.trace.parents.empty()) {
    out += "**Parents** " + id_list(requirement.trace.parents) + "\n\n";
  }
  if (!requirement.trace.satisfies.empty()) {
    out += "**Satisfies** " + id_list(requirement.trace.satisfies) + "\n\n";
  }
  if (!requirement.parameters.empty()) write_parameters(out, requirement);
  out += "**Verification** ";
  append_inline(out, requirement.verification.method);
  out += kDot;
  append_inline(out, requirement.verification.level);
  out += kDot;
  append_inline(out, requirement.verification.phase);
  // A single line feed, so success criteria continue the same paragraph on the next source line;
  // the blank line after them ends it in both cases.
  out += '\n';
  if (requirement.verification.success_criteria) {
    out += "\u2014 ";
    append_inline(out, *requirement.verification.success_criteria);
    out += '\n';
  }
  out += '\n';
  if (!requirement.verification.activities.empty()) {
    write_activities(out, input, requirement, verification);
  }
  // Reviews are looked up by requirement id; without an entry the block simply ends here.
  if (auto review = input.evidence.reviews.find(requirement.id);
      review != input.evidence.reviews.end()) {
    out += "**Reviewed** ";
    out += review->second.date;
    if (review->second.note) {
      out += ": ";
      append_inline(out, *review->second.note);
    }
    out += "\n\n";
  }
}

}  // namespace vell::report
