#include "cli/commands/report.hpp"

#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands/links_and_evidence.hpp"
#include "cli/load_set.hpp"
#include "core/analysis/verification_status.hpp"
#include "core/validation/validate.hpp"
#include "report/document.hpp"
#include "util/path.hpp"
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

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  if (ctx.options.json) {
    return util::unexpected(CommandError::usage("`vell report` does not support --json"));
  }
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  const ValidatedSet set = validation::validated_set(std::move(*loaded));
  auto inputs = load_links_and_evidence(set);
  if (!inputs) return util::unexpected(std::move(inputs).error());
  const vell::report::Statuses statuses =
      analysis::verification_status(set, inputs->links, inputs->evidence);

  vell::report::ReportInput input{.set = set,
                                  .statuses = statuses,
                                  .evidence = inputs->evidence,
                                  .links = inputs->links,
                                  .head = std::nullopt,
                                  .uncommitted = false,
                                  .baseline = std::nullopt,
                                  .today = local_today()};
  if (auto head = set.git.head_commit()) {
    input.head = head->str();
    const auto changed = changed_item_files(set, "HEAD");
    input.uncommitted = changed && *changed > 0;
  }
  input.baseline = newest_baseline(set);

  const std::string document = vell::report::render_report(input);
  if (!args.output) {
    ctx.out.text(document);
    return ExitCode{0};
  }
  // The user's file, written as the shell writes one; the error is the OS text alone.
  auto written = util::write_file_in_place(*args.output, document);
  if (!written) return util::unexpected(CommandError::error(written.error().message));
  const std::vector<SuccessDetail> details{{"output", args.output->string()}};
  ctx.out.success("Report written", details);
  return ExitCode{0};
}

}  // namespace vell::cli::commands::report
