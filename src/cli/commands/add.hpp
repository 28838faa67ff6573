#pragma once
// The `add` command.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::add {

struct Args {
  std::string category;
  std::string req_type;
  std::string title;
  std::string statement;
  std::optional<std::string> rationale;
  std::vector<std::string> parents;
  std::vector<std::string> satisfies;
  std::optional<std::string> priority;
  std::optional<std::string> method;
  std::optional<std::string> level;
  std::optional<std::string> phase;
  std::optional<std::string> criteria;
  std::vector<std::string> activities;
  bool dry_run = false;
};

// Creates a requirement file with the next free identifier in its category.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::add
