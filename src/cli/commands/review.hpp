#pragma once
// The `review` command.

#include <optional>
#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::review {

struct Args {
  std::string id;
  std::optional<std::string> note;
  bool dry_run = false;
};

// Records that a requirement still holds after a change.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::review
