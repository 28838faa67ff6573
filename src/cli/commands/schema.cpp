/*
 * Without a kind argument, walks the table of file kinds and lists it as JSON rows or aligned
 * text; with one, looks up that kind's schema and prints it. The schema goes out as JSON whether
 * or not the JSON option is set, and a name the lookup does not know becomes a usage error that
 * names the kinds in the table.
 */
#include "cli/commands/schema.hpp"

#include <fmt/format.h>

#include <string>

#include "cli/output/style.hpp"
#include "core/schema/file_kinds.hpp"
#include "core/schema/json_schema.hpp"
#include "util/json_value.hpp"

namespace vell::cli::commands::schema {
namespace {

namespace core = ::vell::schema;

// Built from the table on each call, so the error text follows the table when a kind is added.
std::string kind_names() {
  std::string names;
  for (const core::FileKind& kind : core::file_kinds()) {
    if (!names.empty()) names += ", ";
    names += kind.name;
  }
  return names;
}

CommandResult list_kinds(const Context& ctx) {
  if (ctx.options.json) {
    util::JsonValue list = util::JsonValue::array();
    for (const core::FileKind& kind : core::file_kinds()) {
      util::JsonValue row = util::JsonValue::object();
      row.set("kind", kind.name);
      row.set("file", kind.file);
      list.push_back(std::move(row));
    }
    return exit_zero_after(ctx.out.json(list));
  }
  const bool styled = ctx.out.styled();
  const Style bold{Colour::kNone, true, false};
  const Style dim{Colour::kNone, false, true};
  for (const core::FileKind& kind : core::file_kinds()) {
    // Padded before styling, so the escape sequences do not count towards the width.
    ctx.out.text(fmt::format("  {} {}\n", paint(fmt::format("{:<12}", kind.name), bold, styled),
                             paint(kind.file, dim, styled)));
  }
  return ExitCode{0};
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  if (!args.kind) return list_kinds(ctx);
  auto document = core::json_schema(*args.kind);
  if (!document) {
    return util::unexpected(CommandError::usage(
        fmt::format("unknown schema kind `{}`; expected one of: {}", *args.kind, kind_names())));
  }
  return exit_zero_after(ctx.out.json(*document));
}

}  // namespace vell::cli::commands::schema
