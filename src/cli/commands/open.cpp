#include "cli/commands/open.hpp"

namespace vell::cli::commands::open {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("open")); }

}  // namespace vell::cli::commands::open
