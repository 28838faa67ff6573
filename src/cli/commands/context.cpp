/*
 * Looks up one item by ID and renders it as a text briefing or a JSON document. The run function
 * loads the set, validates it about that item, reads links and evidence, and hands the findings
 * and a status map of at most one entry to analysis::item_context. The record that comes back
 * holds one of three context kinds, and std::visit picks the matching briefing overload, which
 * fills a Briefing buffer and takes its text at the end. The output is complete in memory before
 * the set is handed over to be freed, and that order must be kept.
 */
#include "cli/commands/context.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/links_and_evidence.hpp"
#include "cli/commands/suspect_reason_text.hpp"
#include "cli/load_set.hpp"
#include "cli/output/lines.hpp"
#include "cli/output/shown_path.hpp"
#include "cli/output/style.hpp"
#include "cli/report_while_freeing.hpp"
#include "core/analysis/item_context.hpp"
#include "core/analysis/verification_status.hpp"
#include "core/repository/free_set.hpp"
#include "core/validation/link_diagnostics.hpp"
#include "core/validation/validate.hpp"
#include "util/json_writer.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::context {
namespace {

constexpr Style kBold{Colour::kNone, true, false};
constexpr Style kDim{Colour::kNone, false, true};
constexpr Style kCyan{Colour::kCyan, false, false};

// Writes the briefing of one context into a text, styled or plain.
class Briefing {
 public:
  explicit Briefing(bool styled) : styled_(styled) {}

  // Callable only on an rvalue, hence the std::move(out) at each call: the buffer is moved out and
  // the object is spent. The extra newline leaves a blank line after the last row.
  std::string text() && { return std::move(text_) + "\n"; }

  void header(std::string_view id, std::string_view title, const std::filesystem::path& path) {
    text_ += "\n  " + paint(id, kBold, styled_) + "  " + paint(title, kBold, styled_) + "  " +
             paint(path.string(), kDim, styled_) + "\n";
  }
  void line(std::string_view text) { text_ += "  " + std::string(text) + "\n"; }
  void dim_line(std::string_view text) { line(paint(text, kDim, styled_)); }
  // The label is padded to 10 columns before it is painted, so styling cannot upset the count:
  // "Statement" has 9 characters and gets one space, "Role" has 4 and gets six. A longer label is
  // kept whole and pushes its value to the right.
  void field(std::string_view label, std::string_view value) {
    std::string padded(label);
    if (padded.size() < 10) padded.append(10 - padded.size(), ' ');
    text_ += "\n  " + paint(padded, kCyan, styled_) + " " +
             std::string(util::trim_whitespace(value)) + "\n";
  }
  void section(std::string_view title, std::string_view note = {}) {
    text_ += format_section(title, note, styled_);
  }
  void row(std::string_view text) { text_ += format_row(text, styled_); }
  // An empty list writes no heading either, so callers need no check of their own. A section that
  // must appear even when empty has to call section directly.
  void list(std::string_view title, const std::vector<analysis::Summary>& summaries) {
    if (summaries.empty()) return;
    section(title);
    for (const analysis::Summary& summary : summaries) row(summary.id + "  " + summary.title);
  }
  void findings(const std::vector<model::Diagnostic>& findings) {
    if (findings.empty()) return;
    section("Findings");
    for (const model::Diagnostic& finding : findings) {
      row(std::string(finding.code()) + "  " + finding.message());
    }
  }

 private:
  bool styled_;
  std::string text_;
};

// The manual case leaves the switch and shares the final return: a recorded status of "Failed"
// gives "Failed (manual)", and no status gives "planned (manual)". A new kind without a case of
// its own would also end up with that manual wording.
std::string state_word(const analysis::ActivityState& state) {
  using Kind = analysis::ActivityState::Kind;
  switch (state.kind) {
    case Kind::kPassed:
      return "passed";
    case Kind::kFailed:
      return "FAILED";
    case Kind::kSuspect:
      return "SUSPECT (requirement changed since tests passed)";
    case Kind::kNotRun:
      return "not run";
    case Kind::kManual:
      break;
  }
  return state.status ? *state.status + " (manual)" : "planned (manual)";
}

// The result is either empty or begins with its own spacing and arrow, so the caller can append it
// to a row unconditionally. Two matching links give "  ← a.cpp:12 first, b.cpp:30 ?", where the
// question mark stands for a link without a test name.
std::string tests_of(const std::vector<scan::SourceLink>& tests, const std::string& activity) {
  std::string joined;
  for (const scan::SourceLink& link : tests) {
    if (link.activity != activity) continue;
    if (!joined.empty()) joined += ", ";
    joined +=
        link.path.string() + ":" + std::to_string(link.line) + " " + link.test_name.value_or("?");
  }
  return joined.empty() ? joined : "  \u2190 " + joined;
}

// The context points at its requirement rather than holding it, so the set must still be alive
// here. Optional parts such as the rationale, the links and the verification leave no trace in the
// text when absent.
std::string briefing(const analysis::RequirementContext& c, bool styled) {
  const model::Requirement& r = *c.requirement;
  Briefing out(styled);
  out.header(r.id.str(), r.title, c.path);
  out.dim_line(r.category + " \u00b7 " + r.type + " \u00b7 " + r.state + " \u00b7 " + r.priority);
  out.field("Statement", r.statement);
  if (r.rationale) out.field("Rationale", *r.rationale);
  out.list("Ancestors", c.ancestors);
  out.list("Children", c.children);
  if (!c.links.empty()) {
    out.section("Links");
    for (const analysis::TraceLink& link : c.links) {
      // Any direction other than "outgoing" is drawn as an incoming arrow, and a link without a
      // title ends after its ID.
      out.row(link.field + " " + (link.direction == "outgoing" ? "\u2192" : "\u2190") + " " +
              link.id + "  " + link.title.value_or(""));
    }
  }
  out.list("Satisfies", c.needs);
  if (c.verification) {
    out.section("Verification", analysis::closure_status_name(c.verification->status));
    for (const auto& [activity, state] : c.verification->activities) {
      out.row(activity + "  " + state_word(state) + tests_of(c.tests, activity));
    }
    if (!c.verification->suspect_reasons.empty()) {
      out.section("Suspect because");
      for (const auto& reason : c.verification->suspect_reasons) out.row(review::describe(reason));
    }
  }
  out.findings(c.diagnostics);
  return std::move(out).text();
}

std::string briefing(const analysis::NeedContext& c, bool styled) {
  Briefing out(styled);
  out.header(c.need->id.str(), c.need->title, c.path);
  out.field("Statement", c.need->statement);
  // Stakeholders are turned into summaries, with the name as title, so that list can print them
  // like the other items.
  std::vector<analysis::Summary> stakeholders;
  for (const model::Stakeholder* stakeholder : c.stakeholders) {
    stakeholders.push_back({stakeholder->id.str(), stakeholder->name, std::nullopt});
  }
  out.list("Stakeholders", stakeholders);
  // The list method would stay silent here, so a need that no requirement satisfies gets its
  // heading and note written directly.
  if (c.satisfied_by.empty()) {
    out.section("Satisfied by", "(nothing yet)");
  } else {
    out.list("Satisfied by", c.satisfied_by);
  }
  out.findings(c.diagnostics);
  return std::move(out).text();
}

std::string briefing(const analysis::StakeholderContext& c, bool styled) {
  Briefing out(styled);
  out.header(c.stakeholder->id.str(), c.stakeholder->name, c.path);
  if (c.stakeholder->role) out.field("Role", *c.stakeholder->role);
  out.list("Needs", c.needs);
  out.findings(c.diagnostics);
  return std::move(out).text();
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // Only the item's findings are shown, so only those are placed at their lines.
  auto validated = validation::validate_about(std::move(*loaded), args.id);
  if (!validated) return util::unexpected(core_error(validated.error()));
  std::vector<model::Diagnostic> findings = std::move(validated->diagnostics);
  // This is a reference into validated, so validated has to outlive each use of the set, including
  // the freeing at the end.
  auto& set = validated->set;
  auto inputs = load_links_and_evidence(set);
  if (!inputs) return util::unexpected(std::move(inputs).error());
  // The briefing keeps only the findings about its item.
  for (model::Diagnostic& finding : validation::link_diagnostics(set, inputs->links)) {
    findings.push_back(std::move(finding));
  }
  // Both rewrites come before item_context receives the findings, so the text and the JSON show
  // paths in the same form.
  show_paths(findings, ctx.options.repo_root);
  show_root_in_messages(findings, ctx.options.repo_root, ctx.options.given_root);
  // Only the item's own record is shown, and it does not depend on the others'.
  std::map<model::RequirementId, analysis::RequirementVerification> statuses;
  const model::RequirementId requirement_id(args.id);
  // The ID is tried as a requirement before its kind is known. Without a result the map stays
  // empty, and item_context still runs.
  if (auto verification =
          analysis::verification_status_of(set, inputs->links, inputs->evidence, requirement_id)) {
    statuses.emplace(requirement_id, std::move(*verification));
  }

  const auto record =
      analysis::item_context(set, args.id, inputs->links, inputs->evidence, statuses, findings);
  if (!record) {
    return util::unexpected(
        CommandError::usage("no requirement, need or stakeholder with ID `" + args.id + "`"));
  }
  // The briefing is made while the set is there; the set is freed while it is printed.
  util::JsonWriter writer;
  std::string text;
  if (ctx.options.json) {
    analysis::write_json(writer, *record);
  } else {
    const bool styled = ctx.out.styled();
    text = std::visit([&](const auto& kind) { return briefing(kind, styled); }, *record);
  }
  // The record count is worked out before the call, and so before the set is moved away. The
  // printing function reads only the writer or the text: the record points at items of the set and
  // must not be used once freeing may have begun.
  return report_while_freeing(
      set.requirements.size() + set.needs.size() + set.stakeholders.size(),
      [&]() -> CommandResult {
        if (ctx.options.json) return exit_zero_after(ctx.out.print_json_document(writer));
        ctx.out.text(text);
        return ExitCode{0};
      },
      [&] { repository::free_set(std::move(set)); });
}

}  // namespace vell::cli::commands::context
