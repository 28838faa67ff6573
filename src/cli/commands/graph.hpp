#pragma once
// The `graph` command.

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::graph {

// Prints the trace graph as DOT.
CommandResult run(const Context& ctx);

}  // namespace vell::cli::commands::graph
