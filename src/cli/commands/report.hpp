#pragma once
// The `report` command.

#include <filesystem>
#include <optional>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::report {

struct Args {
  std::optional<std::filesystem::path> output;
};

// Writes the Markdown requirements report.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::report
