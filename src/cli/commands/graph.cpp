#include "cli/commands/graph.hpp"

namespace vell::cli::commands::graph {

CommandResult run(const Context&) { return util::unexpected(not_built("graph")); }

}  // namespace vell::cli::commands::graph
