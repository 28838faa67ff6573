/*
 * Records a review of one requirement in the project's evidence and tells the user which suspect
 * reasons it settles. The set is loaded for writing, the links and evidence are read, and the
 * verification status is judged twice: before the review to collect what it clears, and after it
 * to see what remains. A dry run takes the same path, review included, and skips only the save.
 * The lock taken while loading is held through the save and released before anything is printed as
 * a result.
 */
#include "cli/commands/review.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands/links_and_evidence.hpp"
#include "cli/commands/suspect_reason_text.hpp"
#include "cli/load_set.hpp"
#include "cli/output/lines.hpp"
#include "core/analysis/verification_status.hpp"
#include "core/validation/validate.hpp"
#include "util/date.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::review {
namespace {

using analysis::SuspectReason;

constexpr std::string_view kVersion = "1.2.0";
// Shown in the success message only; the save is given the project root, so changing this text
// does not move the file.
constexpr std::string_view kEvidenceFile = ".vell/evidence.toml";

// The reasons of the requirement's status that a review settles, in their order.
std::vector<SuspectReason> settled_by_review(const analysis::RequirementVerification& status) {
  std::vector<SuspectReason> cleared;
  for (const SuspectReason& reason : status.suspect_reasons) {
    // A changed requirement is not settled by a review, since its tests must run again; with that
    // reason among three, the other two are returned.
    if (reason.kind != SuspectReason::Kind::kRequirementChanged) cleared.push_back(reason);
  }
  return cleared;
}

util::Expected<void, CommandError> print_json(const Context& ctx, const evidence::Review& review,
                                              const std::vector<SuspectReason>& cleared,
                                              bool written) {
  util::JsonWriter out;
  out.begin_object();
  out.key("review");
  evidence::write_json(out, review);
  out.key("cleared");
  out.begin_array();
  for (const SuspectReason& reason : cleared) analysis::write_json(out, reason);
  out.end_array();
  out.key("written");
  out.boolean(written);
  out.end_object();
  return ctx.out.print_json_document(out);
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set_for_writing(ctx, args.dry_run);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // Only the set is moved out; `loaded` has to stay, because it still holds the lock.
  const auto set = validation::validated_set(std::move(loaded->set));

  const model::RequirementId id(args.id);
  // Checked before the links and evidence are loaded, so an unknown ID fails without that work.
  if (!set.requirements.contains(id)) {
    return util::unexpected(CommandError::usage("no requirement with ID `" + args.id + "`"));
  }
  auto inputs = load_links_and_evidence(set);
  if (!inputs) return util::unexpected(std::move(inputs).error());
  evidence::Evidence& evidence = inputs->evidence;

  // Taken before the review goes into `evidence`, which the later judgement reads. The reasons are
  // copied out, as the status map lasts only for this statement.
  const std::vector<SuspectReason> cleared = settled_by_review(
      analysis::verification_status(set, inputs->links, evidence).at(id));
  // Stays empty when there is no head commit; the review is recorded all the same.
  std::optional<std::string> commit;
  if (auto head = set.git.head_commit()) commit = head->str();
  if (!set.git.refusal().empty()) {
    ctx.out.warning("no commit to record the review against: " + set.git.refusal());
  }
  const std::optional<evidence::Review> review =
      evidence.review(set, id, util::format_date(util::local_today()), commit, args.note);
  if (!review) return util::unexpected(CommandError::usage("no requirement with ID `" + args.id + "`"));
  if (!args.dry_run) {
    // Asked just before the save, so an error here leaves the evidence file as it was.
    if (auto wanted = still_wanted(ctx); !wanted) return util::unexpected(wanted.error());
    // Over the reading the review was made from: a file git or an editor saved since stays.
    if (auto saved = evidence.save(set.root, kVersion, inputs->evidence_read); !saved) {
      return util::unexpected(core_error(saved.error()));
    }
  }
  // What follows reads no file: other writers need not wait for the printing.
  loaded->lock.release();
  const auto after = analysis::verification_status(set, inputs->links, evidence).at(id);
  const bool still_suspect =
      std::any_of(after.suspect_reasons.begin(), after.suspect_reasons.end(),
                  [](const SuspectReason& r) { return r.kind == SuspectReason::Kind::kRequirementChanged; });

  if (ctx.options.json) {
    return exit_zero_after(print_json(ctx, *review, cleared, !args.dry_run));
  }

  const bool styled = ctx.out.styled();
  if (!cleared.empty()) {
    ctx.out.section("Settled");
    for (const SuspectReason& reason : cleared) ctx.out.text(format_row(describe(reason), styled));
  } else {
    ctx.out.section("Nothing to settle", "(no unchanged-test or upstream finding; review recorded anyway)");
  }
  // A remaining finding is only reported: the exit code is still 0.
  if (still_suspect) {
    ctx.out.section("Still Suspect",
                    "(the requirement changed since its tests ran; rerun them and `vell verify`)");
  }
  ctx.out.text("\n");
  const SuccessDetail details[] = {{"requirement", args.id}, {"file", std::string(kEvidenceFile)}};
  ctx.out.success(args.dry_run ? "Dry run: review not written" : "Review recorded", details);
  return ExitCode{0};
}

}  // namespace vell::cli::commands::review
