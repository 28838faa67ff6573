#pragma once
// The `lint` command.

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::lint {

// Checks the repository and the source links; 1 when an error was found.
CommandResult run(const Context& ctx);

}  // namespace vell::cli::commands::lint
