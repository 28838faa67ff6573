#include "cli/commands/report.hpp"

#include <chrono>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands/links_and_evidence.hpp"
#include "cli/load_set.hpp"
#include "core/analysis/verification_status.hpp"
#include "core/repository/free_set.hpp"
#include "core/validation/validate.hpp"
#include "report/document.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/thread_ending.hpp"
#include "util/write_in_place.hpp"

namespace vell::cli::commands::report {
namespace {

namespace fs = std::filesystem;
using ValidatedSet = repository::RequirementSet<repository::Validated>;

// A configured directory as the git layer reports paths: relative to the project root.
fs::path relative_to_root(const fs::path& dir, const fs::path& root) {
  return util::relative_to_root(dir, root).lexically_normal();
}

// Requirement and need files that differ from the revision or are new; nothing when git
// cannot tell (no repository, no git, an unknown revision).
std::optional<std::size_t> changed_item_files(const ValidatedSet& set, std::string_view revision) {
  auto changed = set.git.changed_files_since(revision);
  if (!changed) return std::nullopt;
  const fs::path requirements = relative_to_root(set.requirements_dir, set.root);
  const fs::path needs = relative_to_root(set.needs_dir, set.root);
  std::size_t count = 0;
  for (const std::string& path : *changed) {
    if (util::path_starts_with(path, requirements) || util::path_starts_with(path, needs)) {
      ++count;
    }
  }
  return count;
}

std::optional<vell::report::ReportBaseline> newest_baseline(const ValidatedSet& set) {
  auto baselines = set.git.baselines();
  if (!baselines || baselines->empty()) return std::nullopt;
  const git::Baseline& newest = baselines->back();
  vell::report::ReportBaseline out;
  out.tag = "vell/" + newest.name;
  const auto changed = changed_item_files(set, out.tag);
  if (!changed) return std::nullopt;
  out.changed_files = *changed;
  if (newest.date) {
    const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(*newest.date)};
    out.date =
        util::Date{static_cast<int>(day.year()), static_cast<std::uint8_t>(unsigned(day.month())),
                   static_cast<std::uint8_t>(unsigned(day.day()))};
  }
  return out;
}

util::Date local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return util::Date{local.tm_year + 1900, static_cast<std::uint8_t>(local.tm_mon + 1),
                    static_cast<std::uint8_t>(local.tm_mday)};
}

// The commit, the uncommitted changes and the newest baseline as the document shows them.
struct GitFacts {
  std::optional<std::string> head;
  bool uncommitted = false;
  std::optional<vell::report::ReportBaseline> baseline;
};

GitFacts git_facts(const ValidatedSet& set) {
  GitFacts out;
  if (auto head = set.git.head_commit()) {
    out.head = head->str();
    const auto changed = changed_item_files(set, "HEAD");
    out.uncommitted = changed && *changed > 0;
  }
  out.baseline = newest_baseline(set);
  return out;
}

// Hands the document's parts to standard output; a failed write stops the rendering and is
// raised again once the threads making the parts have stopped.
CommandResult print_report(const Context& ctx, const vell::report::ReportInput& input) {
  std::exception_ptr fault;
  vell::report::render_report(input, [&](std::string_view part) {
    try {
      ctx.out.text(part);
      return true;
    } catch (...) {
      // The thread's ending, in the write, stops the rendering and goes on.
      if (util::thread_ending()) throw;
      fault = std::current_exception();
      return false;
    }
  });
  if (fault) std::rethrow_exception(fault);
  return ExitCode{0};
}

// The user's file, written as the shell writes one and part by part as the document is made;
// the error is the OS text alone.
CommandResult write_report(const Context& ctx, const vell::report::ReportInput& input,
                           const fs::path& path) {
  auto file = util::InPlaceFile::open(path);
  if (!file) return util::unexpected(CommandError::error(file.error().message));
  vell::report::render_report(input, [&](std::string_view part) { return file->write(part); });
  if (auto written = file->finish(); !written) {
    return util::unexpected(CommandError::error(written.error().message));
  }
  const std::vector<SuccessDetail> details{{"output", path.string()}};
  ctx.out.success("Report written", details);
  return ExitCode{0};
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  if (ctx.options.json) {
    return util::unexpected(CommandError::usage("`vell report` does not support --json"));
  }
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  ValidatedSet set = validation::validated_set(std::move(*loaded));
  if (!set.git.refusal().empty()) {
    ctx.out.warning("the report leaves out the commit and the baseline: " + set.git.refusal());
  }
  // What git says of the repository waits mostly on git's own processes: it is asked beside
  // the scan and the verification judgement instead of after them.
  std::optional<util::Expected<LinksAndEvidence, CommandError>> inputs;
  vell::report::Statuses statuses;
  GitFacts git;
  util::run_side_by_side(
      [&] {
        inputs = load_links_and_evidence(set);
        if (*inputs) {
          statuses = analysis::verification_status(set, (*inputs)->links, (*inputs)->evidence);
        }
      },
      [&] { git = git_facts(set); });
  if (!*inputs) return util::unexpected(std::move(*inputs).error());
  const LinksAndEvidence& found = **inputs;

  const vell::report::ReportInput input{.set = set,
                                        .statuses = statuses,
                                        .evidence = found.evidence,
                                        .links = found.links,
                                        .head = std::move(git.head),
                                        .uncommitted = git.uncommitted,
                                        .baseline = std::move(git.baseline),
                                        .today = local_today()};
  CommandResult result =
      args.output ? write_report(ctx, input, *args.output) : print_report(ctx, input);
  // The records are freed on several threads rather than one after another on the way out.
  util::run_side_by_side([&] { repository::free_set(std::move(set)); },
                         [&] {
                           const vell::report::Statuses judged = std::move(statuses);
                           const LinksAndEvidence spent = std::move(**inputs);
                         });
  return result;
}

}  // namespace vell::cli::commands::report
