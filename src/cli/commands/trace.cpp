/*
 * Loads the set, asks the trace analysis for the ancestors and descendants of one requirement, and
 * prints both directions. The JSON form carries identifiers only, while the text form goes back to
 * the set to show titles. Both a failed load and a failed trace return an error before the report
 * is started.
 */
#include "cli/commands/trace.hpp"

#include <string>
#include <vector>

#include "cli/command_error.hpp"
#include "cli/load_set.hpp"
#include "cli/output/lines.hpp"
#include "core/analysis/trace_view.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::trace {
namespace {

using Set = repository::RequirementSet<>;

// Writes the key even for an empty list, so a reader of the JSON finds both arrays in each report.
void write_ids(util::JsonWriter& writer, std::string_view key,
               const std::vector<model::RequirementId>& ids) {
  writer.key(key);
  writer.begin_array();
  for (const auto& id : ids) model::write_json(writer, id);
  writer.end_array();
}

util::Expected<void, CommandError> print_report(const Context& ctx, const std::string& id,
                                                const analysis::TraceView& view) {
  util::JsonWriter writer;
  writer.begin_object();
  writer.entry("id", id);
  write_ids(writer, "ancestors", view.ancestors);
  write_ids(writer, "descendants", view.descendants);
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

// A dangling parent id is shown alone; a requirement with its title.
std::string row_text(const Set& set, const model::RequirementId& id) {
  const auto found = set.requirements.find(id);
  if (found == set.requirements.end()) return item_row_text(id.str(), nullptr);
  const std::string title = found->second.title;
  return item_row_text(id.str(), &title);
}

// A "▲ Parents (n)" or "▼ Children (n)" heading with its rows, or one line saying there are none.
std::string direction_text(const Set& set, const std::vector<model::RequirementId>& ids,
                           std::string_view marker, std::string_view heading, std::string_view none,
                           bool styled) {
  std::string title = std::string(marker) + "  ";
  // An empty list gets no count and no rows. With two ids the heading is `▲  Parents (2)`,
  // followed by one row per id in the given order.
  if (ids.empty()) return format_section(title + std::string(none), "", styled);
  std::string text = format_section(
      title + std::string(heading) + " (" + std::to_string(ids.size()) + ")", "", styled);
  for (const auto& id : ids) text += format_row(row_text(set, id), styled);
  return text;
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  const Set& set = *loaded;

  const model::RequirementId id(args.id);
  // An id that the analysis cannot trace ends the command here through `core_error`, so the code
  // below can rely on a view.
  auto view = analysis::trace_view(set, id);
  if (!view) return util::unexpected(core_error(view.error()));

  // Passes `args.id` itself, so the JSON repeats the identifier as it was given.
  if (ctx.options.json) return exit_zero_after(print_report(ctx, args.id, *view));

  const bool styled = ctx.out.styled();
  // The whole text is built first and goes out in a single write.
  ctx.out.text(format_section("Traceability", row_text(set, id), styled) +
               direction_text(set, view->ancestors, "▲", "Parents",
                              "Parents: none, a top-level requirement", styled) +
               direction_text(set, view->descendants, "▼", "Children",
                              "Children: none, no requirement derives from it", styled) +
               "\n");
  return ExitCode{0};
}

}  // namespace vell::cli::commands::trace
