/*
 * Makes the status and evidence text for one verification activity. The status comes from the
 * requirement's verification record. The evidence comes from the first source that applies, in the
 * order recorded tests, linked tests, hand-written fields, and sources are not mixed in one cell.
 */
#include "report/cells.hpp"

#include <algorithm>

#include "report/text.hpp"
#include "util/date.hpp"
#include "util/utf8.hpp"

namespace vell::report {
namespace {

// Test names and paths come from source files and result files: a line break in one would
// end the table row, so it becomes a space like the rest of the cell's separators.
void append_code(std::string& out, std::string_view text, bool escape_bars) {
  out += '`';
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      out += ' ';
    } else {
      // A bare bar would end the table cell even inside a code span: `a|b` is written as `a\|b`.
      if (c == '|' && escape_bars) out += '\\';
      out += c;
    }
  }
  out += '`';
}

// Compares a link with a bare activity id, so that lower_bound can search without building a link.
bool link_before(const scan::SourceLink& link, std::string_view activity) {
  return link.activity < activity;
}

}  // namespace

std::string activity_label(const analysis::RequirementVerification* verification,
                           std::string_view activity_id) {
  if (verification == nullptr) return "Planned";
  for (const auto& [id, state] : verification->activities) {
    if (id != activity_id) continue;
    switch (state.kind) {
      case analysis::ActivityState::Kind::kPassed:
        return "Passed (tests)";
      case analysis::ActivityState::Kind::kFailed:
        return "**Failed** (tests)";
      case analysis::ActivityState::Kind::kSuspect:
        return "**Suspect** (tests passed on older content)";
      case analysis::ActivityState::Kind::kNotRun:
        return "Not run";
      case analysis::ActivityState::Kind::kManual:
        // A manual status is returned as it was written, so the caller has to escape it for a
        // table.
        return state.status ? *state.status : "Planned";
    }
  }
  return "Planned";
}

std::string evidence_cell(const ReportInput& input, const model::VerificationActivity& activity) {
  std::string out;
  // A record settles the cell by being there: even one without tests or commit returns here, and
  // the links are not looked at.
  if (auto record = input.evidence.activity_evidence.find(activity.id);
      record != input.evidence.activity_evidence.end()) {
    bool first = true;
    for (const std::string& test : record->second.tests) {
      if (!first) out += "<br>";
      first = false;
      append_code(out, test, true);
    }
    if (record->second.commit) {
      out += " at ";
      append_code(out, util::first_characters(*record->second.commit, 12), false);
    }
    return out;
  }

  // The scan returns links sorted by activity first, so the activity's links are one run.
  bool any = false;
  // Links at a.cpp:10 and b.cpp:20 give "not run: `a.cpp:10`, `b.cpp:20`".
  for (auto link =
           std::lower_bound(input.links.begin(), input.links.end(), activity.id, link_before);
       link != input.links.end() && link->activity == activity.id; ++link) {
    out += any ? ", " : "not run: ";
    any = true;
    append_code(out, link->path.string() + ":" + std::to_string(link->line), false);
  }
  if (any) return out;

  // The separator depends on what is already written, so without a date the first entry gets no
  // leading comma.
  auto piece = [&] {
    if (!out.empty()) out += ", ";
  };
  if (activity.executed_at) out += util::format_date(*activity.executed_at);
  for (const auto& entry : activity.evidence) {
    piece();
    out += '`';
    append_cell(out, entry);
    out += '`';
  }
  if (activity.expected_result) {
    piece();
    out += "expected: ";
    append_cell(out, *activity.expected_result);
  }
  return out;
}

}  // namespace vell::report
