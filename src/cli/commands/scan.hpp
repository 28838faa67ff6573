#pragma once
// The `scan` command.

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::scan {

// Lists the `verifies` links in the source tree; 1 on a link error.
CommandResult run(const Context& ctx);

}  // namespace vell::cli::commands::scan
