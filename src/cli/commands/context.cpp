#include "cli/commands/context.hpp"

namespace vell::cli::commands::context {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("context")); }

}  // namespace vell::cli::commands::context
