#pragma once
// The `skills` command with its subcommands `list` and `install`.

#include <filesystem>
#include <optional>
#include <vector>

#include "cli/command_error.hpp"
#include "cli/context.hpp"
#include "cli/value_sets.hpp"

namespace vell::cli::commands::skills {

struct InstallArgs {
  std::vector<AgentTarget> targets{AgentTarget::kUniversal, AgentTarget::kClaude};
  std::optional<std::filesystem::path> dir;
  bool copy = false;
  std::vector<std::filesystem::path> instructions;
  bool force = false;
  bool dry_run = false;
};

// Lists the bundled skills and who can invoke them.
CommandResult list(const Context& ctx);

// Writes the skills into the repository and updates the instruction files' managed blocks.
CommandResult install(const Context& ctx, const InstallArgs& args);

}  // namespace vell::cli::commands::skills
