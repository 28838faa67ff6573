#include "cli/commands/add_stakeholder.hpp"

namespace vell::cli::commands::add_stakeholder {

CommandResult run(const Context&, const Args&) {
  return util::unexpected(not_built("add-stakeholder"));
}

}  // namespace vell::cli::commands::add_stakeholder
