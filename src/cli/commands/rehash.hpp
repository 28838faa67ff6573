#pragma once
// The `rehash` command.

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::rehash {

struct Args {
  bool all = false;
  bool dry_run = false;
};

// Refreshes stale content hashes.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::rehash
