#include "cli/commands/lint.hpp"

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_error.hpp"
#include "cli/hook/git_dir.hpp"
#include "cli/load_set.hpp"
#include "cli/output/findings_table.hpp"
#include "cli/output/lines.hpp"
#include "cli/output/shown_path.hpp"
#include "cli/output/stream.hpp"
#include "cli/report_while_freeing.hpp"
#include "core/config/scan_config.hpp"
#include "core/repository/free_set.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/scan.hpp"
#include "core/validation/link_diagnostics.hpp"
#include "core/validation/validate.hpp"
#include "util/json_writer.hpp"
#include "util/parallel_for.hpp"

namespace vell::cli::commands::lint {
namespace {

// Items that loaded; files that failed to load are findings, not checked items.
struct Checked {
  std::size_t count = 0;
  std::string text;  // "1 requirement, 3 needs, 0 stakeholders"
};

Checked checked_items(const repository::RequirementSetData& set) {
  return {set.requirements.size() + set.needs.size() + set.stakeholders.size(),
          plural(set.requirements.size(), "requirement") + ", " + plural(set.needs.size(), "need") +
              ", " + plural(set.stakeholders.size(), "stakeholder")};
}

std::size_t count_errors(const std::vector<model::Diagnostic>& diagnostics) {
  std::size_t errors = 0;
  for (const auto& diagnostic : diagnostics) {
    if (diagnostic.severity() == model::Severity::kError) ++errors;
  }
  return errors;
}

util::Expected<void, CommandError> print_report(const Context& ctx, std::size_t errors,
                                                std::size_t checked,
                                                const std::vector<model::Diagnostic>& diagnostics) {
  // A report that cannot fail is printed a part at a time as it is made, so that it is never
  // held whole (a cycle of n requirements gives n findings that each carry the n-member list);
  // one that fails prints nothing, so it is made whole first.
  if (report_cannot_fail(diagnostics)) {
    stream_lint_report(errors, checked, diagnostics,
                       [](std::string_view part) { print_json(Stream::kStdout, part); });
    return {};
  }
  util::JsonWriter writer;
  begin_lint_report(writer, errors, checked, diagnostics.size());
  for (const auto& diagnostic : diagnostics) model::write_json(writer, diagnostic);
  writer.end_array();
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

// Below this many items, the scan costs less than a thread to run it beside validation.
constexpr std::size_t kItemsForASideScan = 2048;

// Findings freed by one thread; each owns a few allocations made on the pool.
constexpr std::size_t kFindingsPerThread = 1024;

CommandResult print_findings(const Context& ctx, const Checked& checked,
                             std::vector<model::Diagnostic>& diagnostics) {
  const std::size_t errors = count_errors(diagnostics);
  const ExitCode code = errors > 0 ? 1 : 0;
  show_root_in_messages(diagnostics, ctx.options.repo_root, ctx.options.given_root);

  if (ctx.options.json) {
    show_paths(diagnostics, ctx.options.repo_root);
    if (auto printed = print_report(ctx, errors, checked.count, diagnostics); !printed) {
      return util::unexpected(std::move(printed).error());
    }
    return code;
  }
  if (diagnostics.empty()) {
    ctx.out.success("No lint findings (" + checked.text + ")");
    return code;
  }
  const FindingCounts counts = lint_table(ctx.out, diagnostics, ctx.options.repo_root);
  lint_summary(ctx.out, counts.errors, counts.warnings, checked.count);
  return code;
}

}  // namespace

CommandResult run(const Context& ctx) {
  // Every finding is shown at its line, so the load keeps where the keys were written; files
  // that did not load are findings of their own here, so no warning is added. Under a commit
  // the versions it records are judged, as the hook's hash check judges them: a work tree's
  // draft neither stops nor passes it.
  const bool in_commit = hook::judging_a_commit();
  repository::LoadOptions options = validation::placing_load_options();
  if (in_commit) options.source = repository::ItemSource::kIndex;
  auto loaded = load_set(ctx, std::move(options), UnloadedFiles::kSilent);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  const Checked checked = checked_items(*loaded);

  // The source scan needs nothing of validation, so on a large set it runs beside it; a
  // failed validation still comes first, as when the scan runs after it.
  const std::filesystem::path root = loaded->root;
  const config::ScanConfig scan_config = loaded->config.scan;
  std::optional<model::Result<validation::Validation>> valid;
  std::optional<model::Result<std::vector<vell::scan::SourceLink>>> links;
  auto validate = [&] { valid = validation::validate(std::move(*loaded)); };
  auto scan = [&] { links = vell::scan::scan(root, scan_config); };
  if (checked.count < kItemsForASideScan) {
    validate();
    if (*valid) scan();
  } else {
    util::run_side_by_side(validate, scan);
  }
  if (!*valid) return util::unexpected(core_error(valid->error()));
  validation::Validation validated = std::move(**valid);
  std::vector<model::Diagnostic> diagnostics = std::move(validated.diagnostics);
  // The link findings come after every finding of validation.
  if (!*links) return util::unexpected(core_error(links->error()));
  // The annotations are read from the work tree's sources, so they are judged against the work
  // tree's items, as outside a commit: a draft requirement and the draft test that names its
  // activity stop no commit of other files.
  std::optional<repository::RequirementSet<repository::Validated>> work_tree_items;
  if (in_commit && !(*links)->empty()) {
    auto items = load_set(ctx, {}, UnloadedFiles::kSilent);
    if (!items) return util::unexpected(std::move(items).error());
    work_tree_items.emplace(validation::validated_set(std::move(*items)));
  }
  std::vector<model::Diagnostic> link_findings =
      validation::link_diagnostics(work_tree_items ? *work_tree_items : validated.set, **links);
  diagnostics.insert(diagnostics.end(), std::make_move_iterator(link_findings.begin()),
                     std::make_move_iterator(link_findings.end()));

  // Nothing below needs the set or the links. The findings, once printed, are freed while
  // the set may still be.
  return report_while_freeing(
      checked.count,
      [&] {
        CommandResult printed = print_findings(ctx, checked, diagnostics);
        util::drop_in_parallel(diagnostics, kFindingsPerThread);
        return printed;
      },
      [&] {
        repository::free_set(std::move(validated.set));
        if (work_tree_items) repository::free_set(std::move(*work_tree_items));
        const auto found = std::move(**links);
      });
}

}  // namespace vell::cli::commands::lint
