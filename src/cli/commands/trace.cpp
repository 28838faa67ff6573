#include "cli/commands/trace.hpp"

namespace vell::cli::commands::trace {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("trace")); }

}  // namespace vell::cli::commands::trace
