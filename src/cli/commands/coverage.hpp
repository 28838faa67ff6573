#pragma once
// The `coverage` command.

#include <string>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "cli/value_sets.hpp"
#include "core/analysis/verification_records.hpp"
#include "core/model/ids.hpp"

namespace vell::cli::commands::coverage {

struct Args {
  bool strict = false;
  std::vector<Allow> allow;
  bool short_summary = false;
};

// Reports need satisfaction and verification status; with `strict`, 1 on gaps.
CommandResult run(const Context& ctx, const Args& args);

// One line of a status section: the id, and in parentheses its failed activities and the
// reasons it is suspect, when there are any.
std::string describe(const model::RequirementId& id,
                     const analysis::RequirementVerification& verification);

}  // namespace vell::cli::commands::coverage
