#pragma once
// The `open` command.

#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::open {

struct Args {
  std::string id;
};

// Opens a requirement file in the editor.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::open
