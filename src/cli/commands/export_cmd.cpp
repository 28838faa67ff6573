#include "cli/commands/export_cmd.hpp"

#include <string>
#include <vector>

#include "cli/load_set.hpp"
#include "cli/output/shown_path.hpp"
#include "cli/outside_links.hpp"
#include "cli/report_while_freeing.hpp"
#include "core/repository/free_set.hpp"
#include "core/repository/requirement_set.hpp"
#include "export/exporter.hpp"
#include "util/json_writer.hpp"

namespace vell::cli::commands::export_cmd {
namespace {

CommandResult print_outcome(const Context& ctx, exports::ExportFormat format,
                            const std::filesystem::path& target, bool named, std::size_t count) {
  // A target the user named is shown against the root as they gave it, the default one against
  // the root it was made from.
  const std::filesystem::path shown =
      shown_path(target, named ? ctx.options.given_root : ctx.options.repo_root);
  const std::string name(exports::format_name(format));
  if (ctx.options.json) {
    util::JsonWriter writer;
    writer.begin_object();
    writer.entry("format", name);
    writer.key("path");
    writer.path(shown.native());
    writer.key("requirements");
    writer.integer(count);
    writer.end_object();
    return exit_zero_after(ctx.out.print_json_document(writer));
  }
  const std::vector<SuccessDetail> details = {
      {"format", "\"" + name + "\""}, {"output", shown.string()}, {"count", std::to_string(count)}};
  ctx.out.success("Requirements exported", details);
  return ExitCode{0};
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // Findings never change an export, so the set is written as loaded.
  const repository::RequirementSetData& set = *loaded;

  const exports::ExportFormat format = args.format;
  const std::filesystem::path target =
      args.output ? *args.output : exports::default_export_path(set.requirements_dir, format);
  if (!args.output) {
    // The default file is among the repository's own, unlike one the user names.
    const std::filesystem::path own[] = {target};
    if (auto inside = refuse_links_out(set.root, set.git, own); !inside) {
      return util::unexpected(inside.error());
    }
  }
  if (auto written = exports::export_set(set, format, target); !written) {
    return util::unexpected(CommandError::error(written.error().message()));
  }
  const std::size_t count = set.requirements.size();
  // The set is spent: its records are freed beside the closing lines.
  return report_while_freeing(
      count + set.needs.size() + set.stakeholders.size(),
      [&] { return print_outcome(ctx, format, target, args.output.has_value(), count); },
      [&] { repository::free_set(std::move(*loaded)); });
}

}  // namespace vell::cli::commands::export_cmd
