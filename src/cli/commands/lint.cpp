#include "cli/commands/lint.hpp"

namespace vell::cli::commands::lint {

CommandResult run(const Context&) { return util::unexpected(not_built("lint")); }

}  // namespace vell::cli::commands::lint
