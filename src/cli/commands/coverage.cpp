/*
 * Groups requirements by verification status, finds which needs have a requirement that satisfies
 * them, and prints both as text or JSON. The run function computes the statuses, tallies them into
 * counts and turns the requirements' satisfies lists round into one list per need. It settles the
 * exit code before print_coverage renders the result and passes that code back. The need lists
 * borrow pointers from the loaded set, so the set is freed only after printing.
 */
#include "cli/commands/coverage.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/commands/links_and_evidence.hpp"
#include "cli/output/lines.hpp"
#include "core/analysis/verification_status.hpp"
#include "core/repository/free_set.hpp"
#include "util/join.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::coverage {
namespace {

using analysis::ClosureStatus;
using Statuses = std::map<model::RequirementId, analysis::RequirementVerification>;

// Both members borrow from the loaded set and are valid only as long as it is. An empty
// satisfied_by is what marks the need as unsatisfied.
struct NeedStatus {
  const model::Need* need;
  std::vector<const model::RequirementId*> satisfied_by;
};

// Decides whether a strict run fails. The allow list can excuse planned and in-progress
// requirements, but not suspect, failed or gap ones, nor an unsatisfied need. With 10 verified, 2
// planned and no unsatisfied need, the answer is false if kPlanned is allowed and true if not. The
// counts themselves are not looked at, so a key with a count of zero would be treated as present.
bool unsettled(const std::map<ClosureStatus, std::size_t>& counts, std::size_t unsatisfied,
               const std::vector<Allow>& allow) {
  auto allowed = [&](Allow value) {
    return std::find(allow.begin(), allow.end(), value) != allow.end();
  };
  for (const auto& [status, count] : counts) {
    switch (status) {
      case ClosureStatus::kVerified:
        break;
      case ClosureStatus::kInProgress:
        if (!allowed(Allow::kInProgress)) return true;
        break;
      case ClosureStatus::kPlanned:
        if (!allowed(Allow::kPlanned)) return true;
        break;
      case ClosureStatus::kSuspect:
      case ClosureStatus::kFailed:
      case ClosureStatus::kGap:
        return true;
    }
  }
  return unsatisfied > 0;
}

// The document cannot fail (no path in it), so it is printed in parts as it is made.
void write_report(const Output& output, util::JsonWriter& out,
                  const std::map<ClosureStatus, std::size_t>& counts, const Statuses& statuses,
                  const std::vector<NeedStatus>& needs, std::size_t unsatisfied) {
  out.begin_object();
  out.key("summary");
  out.begin_object();
  // Only statuses that occur have a key in the summary; a reader has to take a missing one as
  // zero.
  for (const auto& [status, count] : counts) {
    out.key(analysis::closure_status_json(status));
    out.integer(count);
  }
  out.end_object();
  out.key("requirements");
  out.begin_array();
  for (const auto& [id, verification] : statuses) {
    // The id first, then the verification record's own keys.
    out.begin_object();
    out.entry("id", id.str());
    out.entry("status", analysis::closure_status_json(verification.status));
    out.key("activities");
    out.begin_array();
    // Each activity is written as a two-element array, its name and then its state.
    for (const auto& [activity, state] : verification.activities) {
      out.begin_array();
      out.string(activity);
      analysis::write_json(out, state);
      out.end_array();
    }
    out.end_array();
    out.key("activity_states");
    out.begin_array();
    for (const auto& status : verification.activity_states) analysis::write_json(out, status);
    out.end_array();
    // The key is left out when there are no reasons, unlike the two activity arrays, which are
    // written even when empty.
    if (!verification.suspect_reasons.empty()) {
      out.key("suspect_reasons");
      out.begin_array();
      for (const auto& reason : verification.suspect_reasons) analysis::write_json(out, reason);
      out.end_array();
    }
    out.end_object();
    // The document is still open at this point: finished requirements are handed to the output one
    // by one. The caller must end with print_json_document on the same writer to print what
    // remains.
    output.print_json_part(out);
  }
  out.end_array();
  out.key("needs");
  out.begin_array();
  for (const NeedStatus& need : needs) {
    out.begin_object();
    out.entry("id", need.need->id.str());
    out.key("satisfied_by");
    out.begin_array();
    for (const model::RequirementId* id : need.satisfied_by) out.string(id->str());
    out.end_array();
    out.end_object();
    output.print_json_part(out);
  }
  out.end_array();
  out.key("unsatisfied_needs");
  out.integer(unsatisfied);
  out.end_object();
}

// The exit code is only passed through, so a strict failure still prints the full report. It is
// replaced by an error only when the JSON document cannot be printed.
CommandResult print_coverage(const Context& ctx, const Args& args,
                             const std::map<ClosureStatus, std::size_t>& counts,
                             const Statuses& statuses, const std::vector<NeedStatus>& needs,
                             std::size_t unsatisfied, ExitCode code) {
  if (ctx.options.json) {
    util::JsonWriter writer;
    write_report(ctx.out, writer, counts, statuses, needs, unsatisfied);
    auto printed = ctx.out.print_json_document(writer);
    if (!printed) return util::unexpected(std::move(printed).error());
    return code;
  }

  const bool styled = ctx.out.styled();
  std::string text;
  // Without needs, the requirements line stands alone and opens with a blank line. With needs it
  // gets a label of 9 characters, the same width as the "  Needs  " above it, so the two lines
  // align.
  std::string reqs_start = "\n  ";
  if (!needs.empty()) {
    // The subtraction cannot wrap, because unsatisfied counts some of these same needs: 12 needs
    // with 3 unsatisfied show 9 satisfied.
    text += "\n  Needs  Satisfied " + format_count(needs.size() - unsatisfied, styled) +
            "  \u00b7  Unsatisfied " + format_count(unsatisfied, styled) + "  (" +
            format_count(needs.size(), styled) + " total)\n";
    if (unsatisfied > 0 && !args.short_summary) {
      // The map sorts the groups by stakeholder ID. A need with several stakeholders is listed
      // under each of them, so the rows can outnumber the unsatisfied count.
      std::map<std::string, std::vector<std::string>> groups;
      for (const NeedStatus& need : needs) {
        if (!need.satisfied_by.empty()) continue;
        const std::string row = need.need->id.str() + "  " + need.need->title;
        if (need.need->stakeholders.empty()) groups["(none)"].push_back(row);
        for (const model::StakeholderId& stakeholder : need.need->stakeholders) {
          groups[stakeholder.str()].push_back(row);
        }
      }
      for (const auto& [key, rows] : groups) {
        text += format_section("Unsatisfied needs \u2014 " + key,
                               "(no requirement satisfies this need)", styled);
        for (const std::string& row : rows) text += format_row(row, styled);
      }
    }
    reqs_start = "  Reqs   ";
  }
  // A status that does not occur has no key in counts, so a failed lookup is shown as 0.
  auto count_of = [&](ClosureStatus status) {
    const auto found = counts.find(status);
    return format_count(found == counts.end() ? 0 : found->second, styled);
  };
  text += reqs_start + "Verified " + count_of(ClosureStatus::kVerified) + "  \u00b7  Suspect " +
          count_of(ClosureStatus::kSuspect) + "  \u00b7  Failed " +
          count_of(ClosureStatus::kFailed) + "  \u00b7  In Progress " +
          count_of(ClosureStatus::kInProgress) + "  \u00b7  Planned " +
          count_of(ClosureStatus::kPlanned) + "  \u00b7  Gap " + count_of(ClosureStatus::kGap) +
          "  (" + format_count(statuses.size(), styled) + " total)\n";
  if (!args.short_summary) {
    // Sections are printed in this order, not in that of the enum. Verified requirements have no
    // section and appear only in the counts line.
    const std::array<std::tuple<ClosureStatus, std::string_view, std::string_view>, 5> sections{{
        {ClosureStatus::kFailed, "Failed", "(a verification activity failed)"},
        {ClosureStatus::kSuspect, "Suspect", "(evidence no longer settles it; each line says why)"},
        {ClosureStatus::kGap, "Gap", "(no activities or success criteria defined)"},
        {ClosureStatus::kPlanned, "Planned", "(activities defined, none executed)"},
        {ClosureStatus::kInProgress, "In Progress", "(partially executed, not all terminal)"},
    }};
    for (const auto& [status, title, note] : sections) {
      // This works as a test for an empty section because counts has no keys with a count of zero.
      if (!counts.contains(status)) continue;
      text += format_section(title, note, styled);
      for (const auto& [id, verification] : statuses) {
        if (verification.status == status) text += format_row(describe(id, verification), styled);
      }
    }
  }
  ctx.out.text(text + "\n");
  return code;
}

}  // namespace

// Failed activities come first, then the reasons for suspicion in their recorded order. For an
// item X whose activity A failed and whose requirement change affects B and C, the line is "X  (A
// failed, B suspect, C suspect)". With nothing to tell, it is the bare ID.
std::string describe(const model::RequirementId& id,
                     const analysis::RequirementVerification& verification) {
  std::vector<std::string> parts;
  for (const auto& [activity, state] : verification.activities) {
    // A manual activity counts as failed only if its recorded status is exactly "Failed", capital
    // included. The status is tested for presence before it is read, since a manual activity may
    // have none.
    const bool failed = state.kind == analysis::ActivityState::Kind::kFailed ||
                        (state.kind == analysis::ActivityState::Kind::kManual && state.status &&
                         *state.status == "Failed");
    if (failed) parts.push_back(activity + " failed");
  }
  for (const analysis::SuspectReason& reason : verification.suspect_reasons) {
    switch (reason.kind) {
      case analysis::SuspectReason::Kind::kRequirementChanged: {
        std::vector<std::string> each;
        // Here each activity carries its own "suspect", whereas the other two reasons join their
        // IDs in front of one shared phrase.
        for (const std::string& activity : reason.ids) each.push_back(activity + " suspect");
        parts.push_back(util::join(each, ", "));
        break;
      }
      case analysis::SuspectReason::Kind::kTestsUnchanged:
        parts.push_back(util::join(reason.ids, ", ") +
                        " passed again with unchanged tests; update them, or `vell review " +
                        id.str() + "`");
        break;
      case analysis::SuspectReason::Kind::kUpstreamChanged:
        parts.push_back(util::join(reason.ids, ", ") +
                        " changed; check it still fits, then `vell review " + id.str() + "`");
        break;
    }
  }
  if (parts.empty()) return id.str();
  return id.str() + "  (" + util::join(parts, ", ") + ")";
}

CommandResult run(const Context& ctx, const Args& args) {
  auto inputs = load_verification_inputs(ctx, Findings::kDrop);
  if (!inputs) return util::unexpected(std::move(inputs).error());
  const auto& set = inputs->validated.set;
  const Statuses statuses = analysis::verification_status(set, inputs->links, inputs->evidence);
  // The links and the evidence are spent: their memory goes to the report, not beside it.
  std::vector<scan::SourceLink>().swap(inputs->links);
  // Both are emptied only after verification_status, their last reader. Swapping with an empty
  // vector gives back the capacity as well, which clear() would keep.
  inputs->evidence = {};
  std::map<ClosureStatus, std::size_t> counts;
  // The first use of a status creates its key at zero and raises it to one, so each key in counts
  // stands for at least one requirement. The strict check and the text sections rely on that.
  for (const auto& [id, verification] : statuses) ++counts[verification.status];

  // The requirements that satisfy each need, gathered in one pass over the requirements.
  std::map<std::string_view, std::vector<const model::RequirementId*>> satisfiers;
  for (const auto& [id, requirement] : set.requirements) {
    for (const model::NeedId& need : requirement.trace.satisfies) {
      // The key is a view of ID text held in the set, so this map is usable only while the set is
      // left in place.
      auto& list = satisfiers[need.str()];
      // Requirements are visited one at a time, so a repeated need can only repeat the last
      // pointer in its list. A requirement that satisfies N1, N2 and N1 again is entered once
      // under N1, and comparing with the back is enough.
      if (list.empty() || list.back() != &id) list.push_back(&id);
    }
  }
  // A need is satisfied when some requirement names it, so the list of those requirements
  // answers both questions.
  std::vector<NeedStatus> needs;
  needs.reserve(set.needs.size());
  std::size_t unsatisfied = 0;
  for (const auto& [id, need] : set.needs) {
    const auto found = satisfiers.find(id.str());
    // Need IDs are unique keys, so each list is moved out at most once. Entries for an ID that is
    // not among the set's needs are never looked up and do not affect the result.
    needs.push_back({&need, found == satisfiers.end() ? std::vector<const model::RequirementId*>{}
                                                      : std::move(found->second)});
    if (needs.back().satisfied_by.empty()) ++unsatisfied;
  }
  // An item file that did not load may hold an unsettled requirement or the only one that
  // satisfies a need: a set with such a file cannot be shown to be settled.
  const bool settled = set.unloaded_files == 0 && !unsettled(counts, unsatisfied, args.allow);
  // Without strict the code is 0 whatever the report shows.
  const ExitCode code = args.strict && !settled ? 1 : 0;

  // Printing has to finish before the set is freed, since the need lists still point into it. The
  // result carries only an exit code or an error, so it may outlive the set.
  CommandResult result = print_coverage(ctx, args, counts, statuses, needs, unsatisfied, code);
  // The records are freed on several threads rather than one after another on the way out.
  repository::free_set(std::move(inputs->validated.set));
  return result;
}

}  // namespace vell::cli::commands::coverage
