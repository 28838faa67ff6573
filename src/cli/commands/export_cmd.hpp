#pragma once
// The `export` command.

#include <filesystem>
#include <optional>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "cli/value_sets.hpp"

namespace vell::cli::commands::export_cmd {

struct Args {
  ExportFormat format;
  std::optional<std::filesystem::path> output;
};

// Writes the requirements to a file in the chosen format.
CommandResult run(const Context& ctx, const Args& args);

}  // namespace vell::cli::commands::export_cmd
