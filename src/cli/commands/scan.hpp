#pragma once
// The `scan` command.

#include "cli/command_error.hpp"
#include "cli/context.hpp"

namespace vell::cli::commands::scan {

// Lists the `verifies` links in the source tree; 1 on a link error.
CommandResult run(const Context& ctx);

}  // namespace vell::cli::commands::scan
