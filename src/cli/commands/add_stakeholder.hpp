/*
 * Declares the inputs and the entry point for creating a stakeholder.
 */
#pragma once
// The `add-stakeholder` command.

#include <optional>
#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::add_stakeholder {

struct Args {
  std::optional<std::string> id;
  std::string name;
  // Role and organization are copied as optionals, so a missing value stays distinct from an empty
  // string.
  std::optional<std::string> role;
  std::optional<std::string> organization;
  bool dry_run = false;
};

// Creates a stakeholder file.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::add_stakeholder
