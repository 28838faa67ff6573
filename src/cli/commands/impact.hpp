#pragma once
// The `impact` command.

#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::impact {

struct Args {
  std::string base;
};

// Reports what changed since a git revision and what it affects.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::impact
