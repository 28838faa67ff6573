/*
 * Compares the requirements at two git revisions and prints which were added, removed or modified,
 * as JSON or as grouped rows. The run function loads the set only to reach its git handle and
 * requirements directory, then gets the whole difference from diff_refs. That one result goes
 * either to print_json or, turned into rows, to print_group once per kind of change.
 */
#include "cli/commands/diff.hpp"

#include <fmt/format.h>

#include <string>

#include "cli/load_set.hpp"
#include "cli/output/lines.hpp"
#include "cli/output/shown_path.hpp"
#include "cli/output/style.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::diff {
namespace {

const Style kBold{Colour::kNone, true, false};

util::Expected<void, CommandError> print_json(const Context& ctx,
                                              const git::RequirementDiff& diff) {
  util::JsonWriter writer;
  writer.begin_object();
  writer.entry("from", diff.from);
  writer.entry("to", diff.to);
  // Both lists are written even when empty, as empty arrays, so the document has the same five
  // keys for each comparison.
  for (const auto& [key, ids] : {std::pair{"added", &diff.added}, {"removed", &diff.removed}}) {
    writer.key(key);
    writer.begin_array();
    for (const model::RequirementId& id : *ids) writer.string(id.str());
    writer.end_array();
  }
  writer.key("modified");
  writer.begin_array();
  for (const git::ModifiedRequirement& entry : diff.modified) {
    writer.begin_object();
    writer.entry("id", entry.id.str());
    writer.entry("change", entry.cosmetic ? "cosmetic" : "semantic");
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

// An empty group prints nothing, not even its heading. Otherwise heading and rows are gathered and
// written in one call.
void print_group(const Context& ctx, std::string_view sign, std::string_view title,
                 const std::vector<std::string>& rows) {
  if (rows.empty()) return;
  const bool styled = ctx.out.styled();
  std::string text =
      fmt::format("\n  {}  {}\n", paint(sign, kBold, styled), paint(title, kBold, styled));
  for (const std::string& row : rows) text += format_row(row, styled);
  ctx.out.text(text);
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  // Only the git repository and the requirements directory are wanted: the difference is read
  // from the two revisions, whatever the working tree's item files hold.
  auto loaded = load_set(ctx, {}, UnloadedFiles::kSilent);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  auto diff = loaded->git.diff_refs(args.from, args.to, loaded->requirements_dir);
  if (!diff) return util::unexpected(core_error(diff.error()));

  // This comes before the check for an empty difference, so with JSON two equal revisions still
  // give a full document instead of the success line.
  if (ctx.options.json) return exit_zero_after(print_json(ctx, *diff));
  if (diff->added.empty() && diff->removed.empty() && diff->modified.empty()) {
    ctx.out.success(fmt::format("No changes between {} and {}", args.from, args.to));
    return ExitCode{0};
  }
  ctx.out.section("Diff",
                  fmt::format("{} → {}  ({} added, {} removed, {} modified)", diff->from, diff->to,
                              diff->added.size(), diff->removed.size(), diff->modified.size()));
  std::vector<std::string> added, removed, modified;
  for (const auto& id : diff->added) added.push_back(id.str());
  for (const auto& id : diff->removed) removed.push_back(id.str());
  for (const auto& entry : diff->modified) {
    // The text says "[admin]" for what the JSON calls "cosmetic"; the two wordings are set
    // separately.
    modified.push_back(entry.id.str() + "  " + (entry.cosmetic ? "[admin]" : "[semantic]"));
  }
  print_group(ctx, "+", "Added", added);
  print_group(ctx, "-", "Removed", removed);
  print_group(ctx, "~", "Modified", modified);
  ctx.out.text("\n");
  return ExitCode{0};
}

}  // namespace vell::cli::commands::diff
