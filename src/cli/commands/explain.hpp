#pragma once
// The `explain` command.

#include <optional>
#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::explain {

struct Args {
  std::optional<std::string> code;
};

// Explains one lint rule, or lists them all.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::explain
