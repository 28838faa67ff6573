/*
 * Installs the pre-commit hook through the same `hook::install` that `init --hook` uses, here
 * never as a dry run, and reports the action and the hook's path as JSON or as a success line.
 */
#include "cli/commands/install_hook.hpp"

#include <string>

#include "cli/hook/pre_commit.hpp"
#include "util/json_writer.hpp"
#include "util/path.hpp"

namespace vell::cli::commands::install_hook {

CommandResult run(const Context& ctx) {
  auto installed = hook::install(ctx.options.repo_root, false);
  if (!installed) return util::unexpected(std::move(installed).error());
  // Given in JSON mode too, ahead of the document, which has no key for warnings.
  for (const std::string& warning : hook::hook_place_warnings(*installed)) ctx.out.warning(warning);
  if (ctx.out.json_mode()) {
    util::JsonWriter writer;
    writer.begin_object();
    writer.entry("action", installed->action);
    writer.key("hook");
    writer.path(installed->hook.native());
    writer.end_object();
    return exit_zero_after(ctx.out.print_json_document(writer));
  }
  const SuccessDetail details[] = {{"hook", util::path_display(installed->hook)}};
  ctx.out.success("Pre-commit hook region " + std::string(installed->action), details);
  return ExitCode{0};
}

}  // namespace vell::cli::commands::install_hook
