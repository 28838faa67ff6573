#pragma once
// The `coverage` command.

#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "cli/value_sets.hpp"

namespace vell::cli::commands::coverage {

struct Args {
  bool strict = false;
  std::vector<Allow> allow;
  bool short_summary = false;
};

// Reports need satisfaction and verification status; with `strict`, 1 on gaps.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::coverage
