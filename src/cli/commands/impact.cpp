/*
 * Reports what changed since a base revision, which items depend on the changes, and which
 * activities have to be verified again. The run function loads the verification inputs, has
 * compute produce one Impact, and prints that as JSON or through report_text. To get it, compute
 * reads the items at the base and the list of changed files side by side when the base resolves to
 * a commit, and one after the other when it does not. Nothing is printed until the whole result is
 * there.
 */
#include "cli/commands/impact.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/links_and_evidence.hpp"
#include "cli/output/lines.hpp"
#include "core/analysis/impact.hpp"
#include "util/join.hpp"
#include "util/parallel_for.hpp"

namespace vell::cli::commands::impact {
namespace {

// Semantic and cosmetic changes share the "~" sign; the kind name at the end of the row tells them
// apart.
std::string_view sign(analysis::ChangeKind kind) {
  switch (kind) {
    case analysis::ChangeKind::kAdded:
      return "+";
    case analysis::ChangeKind::kRemoved:
      return "-";
    case analysis::ChangeKind::kSemantic:
    case analysis::ChangeKind::kCosmetic:
      break;
  }
  return "~";
}

// One group of changed items; nothing when there are none.
std::string changes(std::string_view title, const std::vector<analysis::ItemChange>& items,
                    bool styled) {
  if (items.empty()) return {};
  std::string text = format_section(title, "", styled);
  for (const analysis::ItemChange& item : items) {
    text += format_row(std::string(sign(item.change)) + " " + item.id + "  " +
                           std::string(analysis::change_kind_name(item.change)),
                       styled);
  }
  return text;
}

// The path is read only for reasons other than a changed requirement, all of which are worded as a
// changed test.
std::string reason_text(const analysis::ReverifyReason& reason) {
  if (reason.kind == analysis::ReverifyReason::Kind::kRequirementChanged) {
    return "requirement changed";
  }
  return "test changed: " + reason.path.string();
}

std::string report_text(const analysis::Impact& impact, bool styled) {
  std::string text = format_section("Impact", "since " + impact.base, styled);
  text += changes("Requirements", impact.requirements, styled);
  text += changes("Needs", impact.needs, styled);
  if (!impact.downstream.empty()) {
    text += format_section("Downstream", "(depend on a changed item; review them)", styled);
    for (const analysis::Downstream& entry : impact.downstream) {
      text += format_row(entry.id + "  via " + util::join(entry.via, ", "), styled);
    }
  }
  // The entries are split by their done flag and keep their order within each half. The pointers
  // lead into impact, which outlives both vectors.
  std::vector<const analysis::Reverify*> open;
  std::vector<const analysis::Reverify*> done;
  for (const analysis::Reverify& entry : impact.reverify) {
    (entry.done ? done : open).push_back(&entry);
  }
  if (!open.empty()) {
    text += format_section("Re-verify", "(run these tests, then `vell verify`)", styled);
    for (const analysis::Reverify* entry : open) {
      std::vector<std::string> reasons;
      for (const auto& reason : entry->reasons) reasons.push_back(reason_text(reason));
      text += format_row(
          entry->activity + "  " + entry->requirement + "  " + util::join(reasons, "; "), styled);
      // The test names are indented by nine spaces to sit beneath the row of their activity, and
      // skip format_row.
      for (const std::string& test : entry->tests) text += "         " + test + "\n";
    }
  }
  if (!done.empty()) {
    text += format_section("Already re-verified", "(evidence covers the change)", styled);
    for (const analysis::Reverify* entry : done) {
      text += format_row(entry->activity + "  " + entry->requirement, styled);
    }
  }
  return text + "\n";
}

// The git program lists the changed files while the items at the base are read. A base the git
// layer cannot resolve takes the steps one after the other, so that git's own complaint about
// it comes first, as it does for a base it resolves but git refuses.
util::Expected<analysis::Impact, CommandError> compute(const VerificationInputs& inputs,
                                                       std::string_view base) {
  const auto& set = inputs.validated.set;
  // A base that does not resolve is not yet an error: the branch below passes the original text
  // on, and the first step that refuses it supplies the message.
  auto commit = set.git.resolve_commit(base);
  if (!commit) {
    // The git layer hands git only a commit id, or a revision that cannot be an option.
    auto changed = set.git.changed_files_since(base);
    if (!changed) return util::unexpected(core_error(changed.error()));
    auto result = analysis::impact(set, base, inputs.links, inputs.evidence, *changed);
    if (!result) return util::unexpected(core_error(result.error()));
    return std::move(*result);
  }
  // A partial clone without trees fetches the base's once, before both readers need them.
  if (auto fetched = set.git.fetch_trees(*commit, base); !fetched) {
    return util::unexpected(core_error(fetched.error()));
  }
  // The optionals start empty because the results exist only once the two tasks have run. Each
  // task writes to its own variable, so they do not compete for one, and both are read only after
  // run_side_by_side returns.
  std::optional<model::Result<analysis::BaseItems>> items;
  std::optional<model::Result<std::vector<std::string>>> changed;
  util::run_side_by_side([&] { items = analysis::base_items(set, base, *commit); },
                         [&] { changed = set.git.changed_files_since_commit(base, *commit); });
  // The list of changed files is checked first whichever task ended first, so the error reported
  // does not depend on timing and follows the order of the branch above.
  if (!*changed) return util::unexpected(core_error(changed->error()));
  if (!*items) return util::unexpected(core_error(items->error()));
  // The first star opens the optional and the second the result inside it; both results have
  // passed their error checks by now.
  return analysis::impact_against(set, base, **items, inputs.links, inputs.evidence, **changed);
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto inputs = load_verification_inputs(ctx, Findings::kDrop);
  if (!inputs) return util::unexpected(std::move(inputs).error());
  auto result = compute(*inputs, args.base);
  if (!result) return util::unexpected(std::move(result).error());

  // JSON is printed before the check for an empty result, so a run without changes still gives a
  // document.
  if (ctx.options.json) return exit_zero_after(ctx.out.json(*result));
  // Entries in reverify alone are enough for a report, since a changed test can call for a new run
  // while no requirement or need has changed.
  if (result->requirements.empty() && result->needs.empty() && result->reverify.empty()) {
    ctx.out.success("No requirement changes since " + args.base);
    return ExitCode{0};
  }
  ctx.out.text(report_text(*result, ctx.out.styled()));
  return ExitCode{0};
}

}  // namespace vell::cli::commands::impact
