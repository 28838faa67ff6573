#pragma once
// The `install-hook` command.

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::install_hook {

// Installs the git pre-commit hook.
CommandResult run(const Context& ctx);

}  // namespace vell::cli::commands::install_hook
