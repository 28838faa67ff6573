#include "cli/commands/open.hpp"

#include <cstdlib>

#include "cli/authoring/new_item.hpp"
#include "cli/authoring/run_editor.hpp"
#include "cli/load_set.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/path.hpp"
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
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());

  const model::RequirementId id(args.id);
  const auto path = loaded->path_of(model::EntityRef(id));
  if (!path) {
    return util::unexpected(core_error(model::errors::RequirementNotFound{id}));
  }

  const std::string editor = editor_program();
  // The file as the command line named the root, in the folder the run started in: the editor
  // shows the name the user knows and opens that file whatever folder the process is in now.
  const std::filesystem::path named =
      ctx.options.given_root / util::relative_to_root(*path, ctx.options.repo_root);
  auto ended = authoring::run_editor(editor, named, ctx.options.start_dir);
  if (!ended) return util::unexpected(CommandError::error(ended.error()));
  if (!ended->success()) {
    return util::unexpected(CommandError::error("editor `" + editor + "` exited with status " +
                                                authoring::describe_status(*ended)));
  }
  return ExitCode{0};
}

}  // namespace vell::cli::commands::open
