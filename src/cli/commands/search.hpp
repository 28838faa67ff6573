#pragma once
// The `search` command.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::search {

struct Args {
  std::string pattern;
  std::optional<std::vector<std::string>> field;
  bool ignore_case = false;
};

// Searches requirements, needs and stakeholders by substring.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::search
