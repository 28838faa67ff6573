#include "cli/commands/log.hpp"

namespace vell::cli::commands::log {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("log")); }

}  // namespace vell::cli::commands::log
