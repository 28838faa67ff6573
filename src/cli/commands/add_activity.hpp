#pragma once
// The `add-activity` command.

#include <optional>
#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::add_activity {

struct Args {
  std::string requirement;
  std::string name;
  std::optional<std::string> id;
  bool dry_run = false;
};

// Adds a verification activity to an existing requirement.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::add_activity
