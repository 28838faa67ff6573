#pragma once
// The `baseline` command.

#include <chrono>
#include <string>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "util/date.hpp"

namespace vell::cli::commands::baseline {

struct Args {
  std::string version;
  bool dry_run = false;
};

// Stamps the requirements and tags HEAD as a baseline.
CommandResult run(const Context& ctx, const Args& args);

// The calendar date of `now` at offset zero: the date a baseline stamps.
util::Date utc_date(std::chrono::system_clock::time_point now);

}  // namespace vell::cli::commands::baseline
