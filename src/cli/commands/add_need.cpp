#include "cli/commands/add_need.hpp"

namespace vell::cli::commands::add_need {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("add-need")); }

}  // namespace vell::cli::commands::add_need
