#include "cli/commands/scan.hpp"

namespace vell::cli::commands::scan {

CommandResult run(const Context&) { return util::unexpected(not_built("scan")); }

}  // namespace vell::cli::commands::scan
