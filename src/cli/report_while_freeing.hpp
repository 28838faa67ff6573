#pragma once
// Writing a command's output while what it no longer needs is freed. A large set holds
// hundreds of thousands of allocations, and freeing them takes about as long as writing its
// findings or report, so another thread frees them meanwhile; a small one is not worth a
// thread.

#include <cstddef>
#include <functional>

#include "cli/command_error.hpp"

namespace vell::cli {

/// Runs `report` while `release` frees what the report does not need, on another thread when
/// there are `items` records or more to free; otherwise `release` runs first.
CommandResult report_while_freeing(std::size_t items, const std::function<CommandResult()>& report,
                                   const std::function<void()>& release);

}  // namespace vell::cli
