#pragma once
// The `trace` command.

#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::trace {

struct Args {
  std::string id;
};

// Prints the traceability chain of a requirement.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::trace
