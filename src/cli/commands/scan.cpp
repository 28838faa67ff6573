/*
 * Runs the source scan and turns its links into a report of links, activities without one and link
 * findings. The report is filled in order, as the later parts are worked out from `report.links`,
 * and is then printed as JSON or text. The exit code is the same for both forms.
 */
#include "cli/commands/scan.hpp"

#include <algorithm>
#include <utility>

#include "cli/commands/scan_report.hpp"
#include "cli/load_set.hpp"
#include "cli/output/shown_path.hpp"
#include "core/scan/scan.hpp"
#include "core/validation/link_diagnostics.hpp"
#include "core/validation/validate.hpp"

namespace vell::cli::commands::scan {

CommandResult run(const Context& ctx) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // Only the link findings are shown here; validation's own findings are dropped.
  const auto set = validation::validated_set(std::move(*loaded));

  auto links = vell::scan::scan(set.root, set.config.scan);
  if (!links) return util::unexpected(core_error(links.error()));

  Report report;
  report.links = std::move(*links);
  report.unlinked_activities = unlinked_activities(set, group_by_activity(report.links));
  report.diagnostics = validation::link_diagnostics(set, report.links);
  // Both rewrites come before either form is printed, so JSON and text show the same paths.
  show_paths(report.diagnostics, ctx.options.repo_root);
  show_root_in_messages(report.diagnostics, ctx.options.repo_root, ctx.options.given_root);
  // Only errors count: two warnings give exit code 0, and one error beside them gives 1.
  const bool has_error = std::any_of(
      report.diagnostics.begin(), report.diagnostics.end(),
      [](const model::Diagnostic& d) { return d.severity() == model::Severity::kError; });
  const ExitCode code = has_error ? 1 : 0;

  if (ctx.options.json) {
    if (auto printed = ctx.out.json(report); !printed) {
      return util::unexpected(std::move(printed).error());
    }
    return code;
  }
  print_text(ctx.out, report, ctx.options.repo_root);
  return code;
}

}  // namespace vell::cli::commands::scan
