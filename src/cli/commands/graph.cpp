#include "cli/commands/graph.hpp"

#include <utility>

#include "cli/commands/add_finish.hpp"
#include "core/analysis/dot_graph.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::cli::commands::graph {
namespace {

using repository::RequirementSet;
using repository::Validated;

// VALIDATE: the one place the graph's set becomes validated. Until set validation is built,
// the loaded set is taken as it stands; then this becomes the validation call, with its
// findings dropped.
RequirementSet<Validated> validated(RequirementSet<> set) {
  return RequirementSet<Validated>(std::move(set));
}

}  // namespace

CommandResult run(const Context& ctx) {
  // DOT is the only output, so --json is refused before anything is read.
  if (ctx.options.json) {
    return util::unexpected(CommandError::usage("`vell graph` does not support --json"));
  }
  auto loaded = RequirementSet<>::load_from_repo_root(ctx.options.repo_root);
  if (!loaded) return util::unexpected(add::core_error(loaded.error()));
  ctx.out.text(analysis::to_dot(validated(std::move(*loaded))));
  return ExitCode{0};
}

}  // namespace vell::cli::commands::graph
