#pragma once
// The `skills` command with its subcommands `list` and `install`.

#include <filesystem>
#include <optional>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "cli/skills/report.hpp"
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

// Installs the skills and updates the instruction files; prints nothing. A usage error comes
// before anything is written; any other failure keeps what was written before it.
util::Expected<vell::cli::skills::Report, CommandError> execute(const Context& ctx,
                                                                const InstallArgs& args);

// Prints the text form of an installation report on standard output.
void print(const Context& ctx, const vell::cli::skills::Report& report);

// Lists the bundled skills and who can invoke them.
CommandResult list(const Context& ctx);

// Writes the skills into the repository and updates the instruction files' managed blocks.
CommandResult install(const Context& ctx, const InstallArgs& args);

}  // namespace vell::cli::commands::skills
