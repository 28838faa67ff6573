#pragma once
// The `init` command.

#include <optional>
#include <string>

#include "cli/command_error.hpp"
#include "cli/context.hpp"

namespace vell::cli::commands::init {

struct InitOptions {
  std::optional<std::string> requirements_dir;
  bool force = false;
  bool example = false;
  bool hook = false;
  bool dry_run = false;
};

// Scaffolds `.vell/` with its configuration and directories.
CommandResult run(const Context& ctx, const InitOptions& args);

// Runs the init step and then the skills installation with the default install options and
// init's `dry_run`, and prints both reports together.
CommandResult run_with_agents(const Context& ctx, const InitOptions& args);

}  // namespace vell::cli::commands::init
