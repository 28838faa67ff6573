#include "cli/commands/explain.hpp"

namespace vell::cli::commands::explain {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("explain")); }

}  // namespace vell::cli::commands::explain
