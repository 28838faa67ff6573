#include "cli/commands/open.hpp"

#include <cstdlib>

#include "cli/commands/add_finish.hpp"
#include "cli/commands/open_editor.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/utf8.hpp"

namespace vell::cli::commands::open {
namespace {

// The whole value names one program; it is never split into words or given to a shell.
std::string editor_program() {
  const char* value = std::getenv("EDITOR");
  if (value == nullptr || !util::is_valid_utf8(value)) return "vi";
  return value;
}

}  // namespace

CommandResult run(const Context& ctx, const Args& args) {
  if (ctx.options.json) {
    return util::unexpected(CommandError::usage("`vell open` does not support --json"));
  }
  using Set = repository::RequirementSet<>;
  auto loaded = Set::load_from_repo_root(ctx.options.repo_root);
  if (!loaded) return util::unexpected(add::core_error(loaded.error()));

  const model::RequirementId id(args.id);
  const auto* path = loaded->path_of(model::EntityRef(id));
  if (path == nullptr)
    return util::unexpected(add::core_error(model::errors::RequirementNotFound{id}));

  const std::string editor = editor_program();
  auto ended = run_editor(editor, *path);
  if (!ended) return util::unexpected(CommandError::error(ended.error()));
  if (!ended->success()) {
    return util::unexpected(CommandError::error("editor `" + editor + "` exited with status " +
                                                describe_status(*ended)));
  }
  return ExitCode{0};
}

}  // namespace vell::cli::commands::open
