/*
 * Declares the inputs and the entry point for creating a need.
 */
#pragma once
// The `add-need` command.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::add_need {

struct Args {
  std::optional<std::string> id;
  std::string title;
  std::string statement;
  // An absent list and an empty list have the same effect: `run` adds no stakeholders.
  std::optional<std::vector<std::string>> stakeholders;
  std::optional<std::string> rationale;
  bool dry_run = false;
};

// Creates a need file.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::add_need
