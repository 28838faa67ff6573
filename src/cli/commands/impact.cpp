#include "cli/commands/impact.hpp"

namespace vell::cli::commands::impact {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("impact")); }

}  // namespace vell::cli::commands::impact
