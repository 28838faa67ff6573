#pragma once
// The `diff` command.

#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::diff {

struct Args {
  std::string from;
  std::string to;
};

// Shows the requirements that changed between two revisions.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::diff
