/*
 * Builds the whole report as Markdown. Plan looks up each requirement's verification record, fixes
 * the row order and queues one closure for each stretch of text. render_report then has the
 * closures run on the chosen number of threads and their text passed to the sink in queue order.
 * Each closure reads the input and the plan and writes only to the string it is given, so both
 * must stay unchanged and alive until the last part is made. The string overload takes the same
 * path with a sink that appends.
 */
#include "report/document.hpp"

#include <algorithm>
#include <functional>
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
#include "util/ordered_parts.hpp"
#include "util/parallel_for.hpp"

namespace vell::report {
namespace {

constexpr std::string_view kEmptyList = "\u2014";
// Requirements rendered as one part of a table or of the requirement blocks: enough to keep a
// thread busy, few enough that the parts waiting to be handed over stay small.
constexpr std::size_t kRequirementsPerPart = 256;
// Parts are handed over once they add up to this much, so the receiver makes few writes.
constexpr std::size_t kHandOverBytes = std::size_t{64} << 10;

// The result points into input.statuses and is null when the requirement has no record, which the
// row writers have to allow for.
const analysis::RequirementVerification* verification_of(const ReportInput& input,
                                                         const model::RequirementId& id) {
  const auto found = input.statuses.find(id);
  return found == input.statuses.end() ? nullptr : &found->second;
}

// A requirement with its verification record, looked up once for every part that shows it.
struct Row {
  // The three pointers refer to data owned by the report input. Only `verification` may be null.
  const model::RequirementId* id;
  const model::Requirement* requirement;
  const analysis::RequirementVerification* verification;
};

// Ids A and B give "`A`, `B`"; an empty list gives an empty string.
std::string backticked(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) {
    if (!out.empty()) out += ", ";
    out += '`' + id + '`';
  }
  return out;
}

// Only the value is escaped; the label goes in as it stands, so it has to be plain text.
void metadata_row(std::string& out, std::string_view label, std::string_view value) {
  out += "| **";
  out += label;
  out += "** | ";
  append_cell(out, value);
  out += " |\n";
}

// The wording ends in "since" because it follows the baseline's tag in the same cell. Zero and one
// have their own sentences; 3 gives "3 requirement files changed since".
std::string change_text(std::size_t changed) {
  if (changed == 0) return "no requirement changes since";
  if (changed == 1) return "1 requirement file changed since";
  return std::to_string(changed) + " requirement files changed since";
}

void write_metadata(std::string& out, const ReportInput& input) {
  const config::ProjectMeta& project = input.set.config.project;
  // A Markdown table needs a header row. This one is blank, so the labelled rows all belong to the
  // body.
  out += "| | |\n|---|---|\n";
  metadata_row(out, "Version", project.version.to_string());
  metadata_row(out, "Date", util::format_date(input.today));
  if (project.classification) metadata_row(out, "Classification", *project.classification);
  if (project.mission_phase) metadata_row(out, "Mission phase", *project.mission_phase);
  if (const auto& organization = project.organization) {
    // One value stands for the organization: the program if present, else the responsible
    // engineer, else the center. With none of them the row is left out.
    const std::optional<std::string>& shown = organization->program ? organization->program
                                              : organization->responsible_engineer
                                                  ? organization->responsible_engineer
                                                  : organization->center;
    if (shown) metadata_row(out, "Organization", *shown);
  }
  if (input.head) {
    // substr takes at most 12 characters and returns a shorter id whole.
    std::string commit = "`" + input.head->substr(0, 12) + "`";
    if (input.uncommitted) commit += " plus uncommitted changes to requirements";
    metadata_row(out, "Commit", commit);
  }
  if (input.baseline) {
    std::string text = "`" + input.baseline->tag + "`";
    if (input.baseline->date) text += " (" + util::format_date(*input.baseline->date) + ")";
    // With tag v1, no date and one changed file the cell reads "`v1`, 1 requirement file changed
    // since".
    text += ", " + change_text(input.baseline->changed_files);
    metadata_row(out, "Baseline", text);
  }
  out += '\n';
}

// Failed activities come first, in the record's order, then the reasons for suspicion, parted by
// semicolons: "`A1` failed; upstream changed: `R2`".
std::string why_text(const analysis::RequirementVerification& verification) {
  std::string out;
  auto reason = [&](const std::string& text) {
    if (!out.empty()) out += "; ";
    out += text;
  };
  for (const auto& [activity, state] : verification.activities) {
    // A failure is either a test result or a manual activity whose status is exactly "Failed"; the
    // comparison is case-sensitive.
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

// This decides both whether the attention section exists and which rows it holds. Using one test
// for both keeps the heading from standing over an empty table.
bool needs_attention(const analysis::RequirementVerification* verification) {
  return verification != nullptr && (verification->status == analysis::ClosureStatus::kSuspect ||
                                     verification->status == analysis::ClosureStatus::kFailed);
}

// The section's parts run over every requirement, so the filtering happens here and a part may
// come out empty. Past the first line the verification pointer is known not to be null.
void write_attention_row(std::string& out, const Row& row) {
  if (!needs_attention(row.verification)) return;
  out += "| `";
  out += row.id->str();
  out += "` | ";
  out += status_label(row.verification->status);
  out += " | ";
  append_cell(out, why_text(*row.verification));
  out += " |\n";
}

void write_stakeholders(std::string& out, const ReportInput& input) {
  if (input.set.stakeholders.empty()) return;
  out += "## Stakeholders\n\n| Stakeholder | Name | Role | Organization |\n|---|---|---|---|\n";
  for (const auto& [id, stakeholder] : input.set.stakeholders) {
    out += "| `" + id.str() + "` | ";
    append_cell(out, stakeholder.name);
    out += " | ";
    // An absent role or organization leaves its cell empty but keeps the bars, so the row still
    // has four columns.
    if (stakeholder.role) append_cell(out, *stakeholder.role);
    out += " | ";
    if (stakeholder.organization) append_cell(out, *stakeholder.organization);
    out += " |\n";
  }
  out += '\n';
}

// Unlike backticked, this adds no code marks; its callers pass the result through append_cell for
// escaping.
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
  // Turns the links from requirement to need around in one pass, so the table does not search all
  // requirements for each need. Keys and values are views into the input set, and each list
  // follows the set's id order.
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
    // No entry in the map means that no requirement names this need.
    if (found == satisfied_by.end()) {
      out += "**unsatisfied**";
    } else {
      append_cell(out, joined_raw(found->second));
    }
    out += " |\n";
  }
  out += '\n';
}

void write_trace_row(std::string& out, const Row& row) {
  const model::Requirement& requirement = *row.requirement;
  out += "| `";
  out += row.id->str();
  out += "` | ";
  append_cell(out, requirement.title);
  out += " | ";
  append_cell(out, requirement.category);
  out += " | ";
  if (requirement.trace.parents.empty()) {
    out += kEmptyList;
  } else {
    out += id_list(requirement.trace.parents);
  }
  out += " | ";
  if (requirement.trace.satisfies.empty()) {
    out += kEmptyList;
  } else {
    out += id_list(requirement.trace.satisfies);
  }
  out += " |\n";
}

// The needs a requirement serves, directly or through its ancestors.
std::string needs_text(const ReportInput& input, const model::RequirementId& id) {
  std::vector<std::string> needs;
  // Keeps, in the order given, only those upstream ids that are needs of this set; the others are
  // passed over.
  for (const std::string& item : evidence::upstream_ids(input.set, id)) {
    if (input.set.needs.contains(model::NeedId(item))) needs.push_back(item);
  }
  return needs.empty() ? std::string(kEmptyList) : backticked(needs);
}

void write_verification_row(std::string& out, const ReportInput& input, const Row& row) {
  const model::Requirement& requirement = *row.requirement;
  // A requirement without activities has no row here, but it still appears in the summary table
  // with a count of 0.
  if (requirement.verification.activities.empty()) return;
  // The needs are the same for all of the requirement's activities, so the upstream walk is done
  // once, before the loop.
  const std::string needs = needs_text(input, *row.id);
  for (const model::VerificationActivity& activity : requirement.verification.activities) {
    out += "| ";
    out += needs;
    out += " | `";
    out += row.id->str();
    out += "` | `";
    out += activity.id;
    out += "` | ";
    append_cell(out, activity_label(row.verification, activity.id));
    out += " | ";
    // The evidence cell arrives ready for a table, so escaping it again would spoil its code marks
    // and `<br>`. The label above it is raw and does need append_cell.
    out += evidence_cell(input, activity);
    out += " |\n";
  }
}

void write_summary_row(std::string& out, const Row& row) {
  const model::Requirement& requirement = *row.requirement;
  out += "| `";
  out += row.id->str();
  out += "` | ";
  append_cell(out, requirement.title);
  out += " | ";
  append_cell(out, requirement.verification.method);
  out += " | ";
  append_cell(out, requirement.verification.level);
  out += " | ";
  out += std::to_string(requirement.verification.activities.size());
  out += " | ";
  // Without a record the status cell stays blank, while the activity rows of the table before it
  // say "Planned".
  if (row.verification != nullptr) out += status_label(row.verification->status);
  out += " |\n";
}

void write_head(std::string& out, const ReportInput& input) {
  const config::ProjectMeta& project = input.set.config.project;
  out += "# " + project.name + " \u2014 Requirements Specification\n\n";
  if (project.description) {
    append_inline(out, *project.description);
    out += "\n\n";
  }
  write_metadata(out, input);
  write_summary(out, input);
}

// The document as a list of parts, each made on its own from the input alone, so that they
// can be made on several threads and handed over in order.
class Plan {
 public:
  using Part = std::function<void(std::string&)>;

  // The parts refer to the plan's own rows.
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  // The order of the steps matters. rows_ must be complete before order_ and by_category_ take
  // addresses of its elements, because a later growth could move them. The order of the add calls
  // is the order of the document.
  explicit Plan(const ReportInput& input) : input_(input) {
    rows_.reserve(input.set.requirements.size());
    for (const auto& [id, requirement] : input.set.requirements) {
      rows_.push_back({&id, &requirement, verification_of(input, id)});
    }
    order_ = ordered_rows(input.set, rows_);

    add([this](std::string& out) { write_head(out, input_); });
    // The section is queued only if at least one row will be written.
    if (std::any_of(order_.begin(), order_.end(),
                    [](const Row* row) { return needs_attention(row->verification); })) {
      add_rows("## Needs attention\n\n| Requirement | Status | Why |\n|---|---|---|\n",
               write_attention_row, "\n");
    }
    add_categories();
    add([this](std::string& out) {
      write_stakeholders(out, input_);
      write_needs(out, input_);
    });
    add_rows(
        "## Traceability matrix\n\n| ID | Title | Category | Parents | Satisfies |\n"
        "|---|---|---|---|---|\n",
        write_trace_row, "\n");
    add_rows(
        "## Verification traceability\n\n| Needs | Requirement | Activity | Status | Evidence "
        "|\n|---|---|---|---|---|\n",
        [this](std::string& out, const Row& row) { write_verification_row(out, input_, row); },
        "\n");
    // The empty tail means that no blank line is added after the last table.
    add_rows(
        "## Verification summary\n\n| ID | Title | Method | Level | Activities | Status |\n"
        "|---|---|---|---|---:|---|\n",
        write_summary_row, "");
  }

  std::size_t size() const { return parts_.size(); }
  // `part` must be below size(). The call changes nothing in the plan, so different parts can be
  // made at the same time, each into its own string.
  void make(std::size_t part, std::string& out) const { parts_[part](out); }

 private:
  // Every requirement by the level of its category, then by id, as ordered_ids orders them.
  static std::vector<const Row*> ordered_rows(const ValidatedSet& set,
                                              const std::vector<Row>& rows) {
    // The level is stored beside the pointer, so it is worked out once per row and not at every
    // comparison.
    std::vector<std::pair<std::uint8_t, const Row*>> keyed;
    keyed.reserve(rows.size());
    for (const Row& row : rows) {
      keyed.emplace_back(category_level(set.config, row.requirement->category), &row);
    }
    // Rows arrive in id order and a stable sort keeps that within a level: A, B, C with levels 2,
    // 1, 2 become B, A, C.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Row*> out;
    out.reserve(keyed.size());
    for (const auto& [level, row] : keyed) out.push_back(row);
    return out;
  }

  void add(Part part) { parts_.push_back(std::move(part)); }

  // The closure owns the text, so the caller's string need not outlive the call.
  void add_text(std::string text) {
    add([text = std::move(text)](std::string& out) { out += text; });
  }

  // A table over `rows` in parts of kRequirementsPerPart, between its head and its tail.
  template <class WriteRow>
  void add_rows(std::string head, WriteRow write_row, std::string tail,
                const std::vector<const Row*>* rows = nullptr) {
    // The closures keep this pointer and not a copy of the list, so the list must stay in place
    // until the parts have run. Both order_ and the groups in by_category_ are members and do.
    if (rows == nullptr) rows = &order_;
    add_text(std::move(head));
    // 600 rows give the ranges [0, 256), [256, 512) and [512, 600). No rows give no range, and
    // just the head and tail are queued.
    for (std::size_t begin = 0; begin < rows->size(); begin += kRequirementsPerPart) {
      const std::size_t end = std::min(rows->size(), begin + kRequirementsPerPart);
      add([rows, begin, end, write_row](std::string& out) {
        for (std::size_t at = begin; at < end; ++at) write_row(out, *(*rows)[at]);
      });
    }
    if (!tail.empty()) add_text(std::move(tail));
  }

  // One subsection per configured category, each with its requirements in id order.
  void add_categories() {
    // All groups are filled before any part is queued, because add_rows fixes its ranges from the
    // group's size at that moment. Walking rows_, and not order_, gives each group its id order.
    for (const Row& row : rows_) by_category_[row.requirement->category].push_back(&row);
    add_text("## Requirements\n\n");
    for (const auto& [key, category] : sorted_categories(input_.set.config)) {
      std::string head = "### " + key + " \u2014 ";
      append_inline(head, category->name);
      head += "\n\n";
      if (category->description) {
        head += '_';
        append_inline(head, *category->description);
        head += "_\n\n";
      }
      const auto group = by_category_.find(key);
      // Groups exist only for categories that some requirement uses, so a configured category may
      // have none and gets a note in place of the blocks.
      if (group == by_category_.end()) {
        add_text(head + "_No requirements in this category._\n\n");
        continue;
      }
      add_rows(
          std::move(head),
          [this](std::string& out, const Row& row) {
            write_requirement_block(out, input_, *row.requirement, row.verification);
          },
          "", &group->second);
    }
  }

  // Held by reference, so the caller's input has to outlive the plan.
  const ReportInput& input_;
  std::vector<Row> rows_;  // in id order
  // Points into rows_, sorted by category level and then id.
  std::vector<const Row*> order_;
  // Keys are views of the requirements' categories; each group keeps id order. A map keeps
  // the groups in place while parts refer to them.
  std::map<std::string_view, std::vector<const Row*>> by_category_;
  // A part's index here is its place in the document and the number that make takes.
  std::vector<Part> parts_;
};

}  // namespace

// Applies the same order as Plan::ordered_rows, so a change to one has to be made in the other.
// The ids are copied out at the end, and the result does not depend on the set staying alive.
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

// The result is a phrase for a longer list of reasons, without a capital or full stop. Ids A and B
// with kRequirementChanged give "changed since `A`, `B` passed".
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
  // A kind that no case above handles yields the bare ids.
  return ids;
}

void render_report(const ReportInput& input, const PartSink& write, std::size_t threads) {
  // The plan is a local that the callback below uses by reference, so it must live until
  // write_parts_in_order returns.
  const Plan plan(input);
  // Zero asks for a count derived from the number of requirements and the part size; another value
  // is used as given.
  if (threads == 0) {
    threads = util::thread_count_for(input.set.requirements.size(), kRequirementsPerPart);
  }
  util::write_parts_in_order(
      plan.size(), [&](std::size_t part, std::string& out) { plan.make(part, out); }, write,
      threads, kHandOverBytes);
}

std::string render_report(const ReportInput& input, std::size_t threads) {
  std::string out;
  render_report(
      input,
      [&](std::string_view part) {
        out += part;
        // This sink never asks to stop. Appending is enough to keep document order, since parts
        // are handed over in order.
        return true;
      },
      threads);
  return out;
}

}  // namespace vell::report
