/*
 * Compares test results with the linked tests of the repository and reports what that means for
 * the recorded evidence. The repository is opened first, its scan settings are copied out, and the
 * loading of items is handed on as a callback, so `verify_repository` can combine scan, load and
 * results. What comes back is one run record: the JSON and the text form are both drawn from it,
 * and the exit code is worked out from it and the mode. Warnings about git and about kept records
 * follow the report in both forms.
 */
#include "cli/commands/verify.hpp"

#include <string>
#include <vector>

#include "cli/load_set.hpp"
#include "cli/output/lines.hpp"
#include "cli/output/style.hpp"
#include "core/evidence/verify_repository.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/validation/validate.hpp"
#include "util/json_writer.hpp"
#include "util/path.hpp"

namespace vell::cli::commands::verify {
namespace {

constexpr std::string_view kVersion = "1.2.0";
constexpr std::string_view kEvidenceFile = ".vell/evidence.toml";

// `check` wins over `dry_run` when both are set; writing is the mode only when neither is.
evidence::VerifyMode mode_of(const VerifyArgs& args) {
  if (args.check) return evidence::VerifyMode::kCheck;
  if (args.dry_run) return evidence::VerifyMode::kDryRun;
  return evidence::VerifyMode::kWrite;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
  return out;
}

void write_links(util::JsonWriter& out, const std::vector<const scan::SourceLink*>& links) {
  out.begin_array();
  for (const scan::SourceLink* link : links) scan::write_json(out, *link);
  out.end_array();
}

// Empty lists are still written and a missing commit becomes null, so the keys are the same in
// each document.
util::Expected<void, CommandError> print_json(const Context& ctx, const evidence::VerifyRun& run) {
  util::JsonWriter out;
  out.begin_object();
  out.key("test_results");
  out.integer(run.test_results);
  out.key("activities");
  out.begin_object();
  for (const auto& [activity, activity_run] : run.runs) {
    out.key(activity);
    evidence::write_json(out, activity_run);
  }
  out.end_object();
  out.key("changes");
  out.begin_array();
  for (const evidence::EvidenceChange& change : run.changes) evidence::write_json(out, change);
  out.end_array();
  out.key("written");
  out.boolean(run.written);
  out.key("up_to_date");
  // Depends on the changes alone, not on whether the file was written.
  out.boolean(run.changes.empty());
  out.key("commit");
  if (run.commit) {
    out.string(*run.commit);
  } else {
    out.null();
  }
  out.key("unattached_links");
  write_links(out, run.unattached);
  out.key("not_in_results");
  write_links(out, run.not_in_results);
  out.end_object();
  return ctx.out.print_json_document(out);
}

// One row per change: `+` for a new record, `-` for a removed one, `~` for an updated one.
// `std::get` below relies on these three being the only alternatives, and throws for another.
std::string change_row(const evidence::EvidenceChange& change) {
  using evidence::outcome_text;
  if (const auto* added = std::get_if<evidence::Added>(&change)) {
    return "+ " + added->record.id + "  " + outcome_text(added->record.outcome);
  }
  if (const auto* removed = std::get_if<evidence::Removed>(&change)) {
    return "- " + removed->record.id + "  (activity no longer exists)";
  }
  const auto& updated = std::get<evidence::Updated>(change);
  const std::string& id = updated.after.id;
  const std::string after = outcome_text(updated.after.outcome);
  // A changed outcome is tested first and hides the unchanged-tests note; a record with the same
  // outcome gets that note or, failing that, `(re-verified)`.
  if (updated.before.outcome != updated.after.outcome) {
    return "~ " + id + "  " + outcome_text(updated.before.outcome) + " \u2192 " + after;
  }
  if (updated.after.unchanged_tests) {
    return "~ " + id + "  " + after +
           " with unchanged tests after the requirement changed; still Suspect until the tests "
           "change or `vell review " +
           updated.after.requirement.str() + "`";
  }
  return "~ " + id + "  " + after + " (re-verified)";
}

// Each section's rows go out in one write: a run can list thousands of them, and the output
// writes every call through at once.
void print_text(const Context& ctx, const evidence::VerifyRun& run, const VerifyArgs& args,
                bool refused) {
  const Output& out = ctx.out;
  const bool styled = out.styled();
  auto bold = [&](std::size_t n) { return paint(std::to_string(n), {.bold = true}, styled); };
  std::size_t passed = 0;
  std::size_t failed = 0;
  for (const auto& [id, r] : run.runs) {
    // Passed needs a test, no failure, no missing result and no ambiguity, so passed and failed
    // need not add up to the matched count. Of five activities with one failed, one ambiguous and
    // one missing a result, the line shows 5 matched, 2 passed and 1 failed.
    if (r.any_failed) {
      ++failed;
    } else if (r.missing.empty() && r.ambiguous.empty() && !r.tests.empty()) {
      ++passed;
    }
  }
  out.text("\n  " + bold(run.test_results) + " test results  \u00b7  " + bold(run.runs.size()) +
           " activities matched  \u00b7  " + bold(passed) + " passed  \u00b7  " + bold(failed) +
           " failed\n");

  if (run.any_ambiguous()) {
    out.section("Ambiguous",
                "(a linked test matches several tests in the results; evidence unchanged)");
    std::string rows;
    for (const auto& [id, r] : run.runs) {
      for (const evidence::Ambiguity& a : r.ambiguous) {
        rows += format_row(id + "  " + a.link + " matches " + joined(a.candidates), styled);
      }
    }
    out.text(rows);
  }
  if (!run.unattached.empty()) {
    out.section("Unattached",
                "(no test declaration below the annotation, VL030; `vell lint` shows where)");
    std::string rows;
    for (const scan::SourceLink* link : run.unattached) {
      rows += format_row(
          link->activity + "  " + util::path_display(link->path) + ":" + std::to_string(link->line),
          styled);
    }
    out.text(rows);
  }
  std::string incomplete_rows;
  for (const auto& [id, r] : run.runs) {
    // An activity with a failed test or an ambiguous link is not listed here even when results are
    // missing too; the `Ambiguous` section already shows the latter.
    const bool incomplete =
        !r.any_failed && r.ambiguous.empty() && (!r.missing.empty() || r.tests.empty());
    if (!incomplete) continue;
    incomplete_rows += format_row(id + "  (no result for " + joined(r.missing) + ")", styled);
  }
  // The rows are built before the heading, so no heading appears without rows.
  if (!incomplete_rows.empty()) {
    out.section("Incomplete", "(not all linked tests ran; evidence unchanged)");
    out.text(incomplete_rows);
  }
  if (!run.not_in_results.empty()) {
    out.text(
        "\n  " + bold(run.not_in_results.size()) + " linked tests have no result in these files " +
        paint("(expected for a partial run; `--json` lists them)", {.dim = true}, styled) + "\n");
  }
  if (!run.changes.empty()) {
    out.section("Evidence changes");
    std::string rows;
    for (const evidence::EvidenceChange& change : run.changes) {
      rows += format_row(change_row(change), styled);
    }
    out.text(rows);
  }
  out.text("\n");

  // Must be tested first: a run without any match may also have no changes, and would then be
  // reported as up to date.
  if (run.nothing_matched()) {
    out.failure("none of the " + std::to_string(run.test_results) +
                " test results matched a linked test; check the results file and that `vell scan` "
                "finds the tests");
  } else if (run.changes.empty() && !run.written) {
    out.success("Evidence is up to date");
  } else if (run.written) {
    // Also reached when the file was written without listed changes; the detail then says 0.
    const SuccessDetail details[] = {{"file", std::string(kEvidenceFile)},
                                     {"changes", std::to_string(run.changes.size())}};
    out.success("Evidence recorded", details);
    // With a refusal, `run` gives its own warning with the reason, so this one is held back to
    // avoid saying it twice.
    if (!run.commit && !refused) {
      out.warning(
          "no commit to record it against (no commits yet, or not a git repository); run `vell "
          "verify` again after committing");
    }
  } else if (args.check) {
    out.failure(std::string(kEvidenceFile) +
                " is out of date; run `vell verify` without --check and commit it");
  } else {
    out.success("Dry run: evidence not written");
  }
}

}  // namespace

CommandResult run(const Context& ctx, const VerifyArgs& args) {
  const std::filesystem::path& root = ctx.options.repo_root;
  // The configuration comes first on its own: the scan beside the items' load needs it.
  auto opened = repository::open_repository(root);
  if (!opened) return util::unexpected(core_error(opened.error()));
  // Both values are copied now, because `load` moves the opened repository away.
  const std::string refusal = opened->git.refusal();
  const config::ScanConfig scan_config = opened->config.scan;
  // Can be called only once, since it moves out of `opened`.
  auto load = [&]() -> model::Result<evidence::ValidatedSet> {
    auto loaded = LoadedSet::load_items(std::move(*opened));
    if (!loaded) return util::unexpected(std::move(loaded).error());
    warn_unloaded_files(ctx, *loaded);
    // The findings are lint's business; verify needs the validated set only.
    return validation::validated_set(std::move(*loaded));
  };
  const evidence::VerifyMode mode = mode_of(args);
  auto verified = evidence::verify_repository(root, scan_config, load,
                                              {.result_files = args.results,
                                               .mode = mode,
                                               .written_by = kVersion,
                                               .on_lock_wait = lock_wait_warning(ctx),
                                               .cancel = ctx.cancel});
  if (!verified) return util::unexpected(core_error(verified.error()));
  const evidence::VerifyRun& run = verified->run;

  // Taken before printing: what is printed does not change it, but a failed JSON write returns an
  // error instead.
  const auto code = static_cast<ExitCode>(run.exit_code(mode));
  if (ctx.options.json) {
    if (auto printed = print_json(ctx, run); !printed) return util::unexpected(printed.error());
  } else {
    print_text(ctx, run, args, !refusal.empty());
  }
  if (!refusal.empty()) ctx.out.warning("no commit to record evidence against: " + refusal);
  warn_kept_records(ctx, run.kept_unloaded);
  return code;
}

}  // namespace vell::cli::commands::verify
