#include "cli/commands/graph.hpp"

#include <utility>

#include "cli/command_error.hpp"
#include "cli/load_set.hpp"
#include "core/analysis/dot_graph.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/validation/validate.hpp"

namespace vell::cli::commands::graph {

CommandResult run(const Context& ctx) {
  // DOT is the only output, so --json is refused before anything is read.
  if (ctx.options.json) {
    return util::unexpected(CommandError::usage("`vell graph` does not support --json"));
  }
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // The graph shows the set as it is; its findings are lint's business.
  ctx.out.text(analysis::to_dot(validation::validated_set(std::move(*loaded))));
  return ExitCode{0};
}

}  // namespace vell::cli::commands::graph
