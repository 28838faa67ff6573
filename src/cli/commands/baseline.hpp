#pragma once
// The `baseline` command.

#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::baseline {

struct Args {
  std::string version;
  bool dry_run = false;
};

// Stamps the requirements and tags HEAD as a baseline.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::baseline
