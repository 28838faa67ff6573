#pragma once
// The `log` command.

#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::log {

struct Args {
  std::string id;
};

// Shows the git history of one requirement.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::log
