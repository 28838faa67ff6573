#include "cli/commands/rehash.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/authoring/new_item.hpp"
#include "cli/load_set.hpp"
#include "cli/report_while_freeing.hpp"
#include "core/repository/free_set.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/json_writer.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::rehash {
namespace {

using Set = LoadedSet;

// The size at which the JSON report is printed in parts.
constexpr std::size_t kJsonPartBytes = std::size_t{64} << 10;

util::Expected<void, CommandError> print_report(const Context& ctx,
                                                const std::vector<repository::StaleHash>& updated,
                                                bool dry_run) {
  // A path that is not UTF-8 fails the whole document, which must then print nothing; any
  // other report cannot fail, so it is printed as it is made. A path relative to the root is
  // made of the full path's own parts, so it is UTF-8 when the full path is.
  const bool may_fail = std::any_of(updated.begin(), updated.end(), [](const auto& entry) {
    return !util::is_valid_utf8(entry.path);
  });
  util::JsonWriter writer;
  writer.begin_object();
  writer.key("updated");
  writer.begin_array();
  for (const auto& entry : updated) {
    writer.begin_object();
    writer.key("subject");
    model::write_json(writer, entry.entity);
    writer.key("path");
    writer.path(util::relative_to_root(entry.path, ctx.options.repo_root).native());
    writer.entry("hash", entry.hash);
    writer.end_object();
    if (!may_fail) ctx.out.print_json_part(writer, kJsonPartBytes);
  }
  writer.end_array();
  writer.key("dry_run");
  writer.boolean(dry_run);
  writer.end_object();
  return ctx.out.print_json_document(writer);
}

CommandResult report(const Context& ctx, const Args& args,
                     const std::vector<repository::StaleHash>& updated) {
  if (ctx.options.json) return exit_zero_after(print_report(ctx, updated, args.dry_run));
  if (updated.empty()) {
    ctx.out.success("All content hashes are current");
    return ExitCode{0};
  }
  ctx.out.success_each(args.dry_run ? "Content hashes would be updated" : "Content hashes updated",
                       updated.size(), [&](std::size_t i) {
                         return SuccessDetail{"id", updated[i].entity.id()};
                       });
  return ExitCode{0};
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  Set& set = *loaded;

  std::vector<repository::StaleHash> updated;
  if (args.dry_run) {
    updated = set.stale_hashes(args.all);
  } else {
    auto written = set.rehash(args.all);
    if (!written) return util::unexpected(core_error(written.error()));
    updated = std::move(*written);
  }
  const std::size_t items = set.requirements.size() + set.needs.size() + set.stakeholders.size();
  // Nothing below needs the set.
  return report_while_freeing(
      items, [&] { return report(ctx, args, updated); },
      [&] { repository::free_set(std::move(set)); });
}

}  // namespace vell::cli::commands::rehash
