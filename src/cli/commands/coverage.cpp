#include "cli/commands/coverage.hpp"

namespace vell::cli::commands::coverage {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("coverage")); }

}  // namespace vell::cli::commands::coverage
