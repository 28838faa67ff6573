#pragma once
// The `verify` command.

#include <filesystem>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"

namespace vell::cli::commands::verify {

struct VerifyArgs {
  std::vector<std::filesystem::path> results;
  bool check = false;
  bool dry_run = false;
};

// Records test results as evidence; 1 on failures, ambiguity or stale evidence.
CommandResult run(const Context& ctx, const VerifyArgs& args);

}  // namespace vell::cli::commands::verify
