#include "cli/commands/add_activity.hpp"

namespace vell::cli::commands::add_activity {

CommandResult run(const Context&, const Args&) {
  return util::unexpected(not_built("add-activity"));
}

}  // namespace vell::cli::commands::add_activity
