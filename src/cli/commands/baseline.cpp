#include "cli/commands/baseline.hpp"

namespace vell::cli::commands::baseline {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("baseline")); }

}  // namespace vell::cli::commands::baseline
