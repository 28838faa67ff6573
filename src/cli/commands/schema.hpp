#pragma once
// The `schema` command.

#include <optional>
#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::schema {

struct Args {
  std::optional<std::string> kind;
};

// Prints the JSON Schema of a file kind, or lists the kinds.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::schema
