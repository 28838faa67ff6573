#pragma once
// The `context` command.

#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::context {

struct Args {
  std::string id;
};

// Prints the briefing of one requirement, need or stakeholder.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::context
