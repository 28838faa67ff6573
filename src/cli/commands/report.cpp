#include "cli/commands/report.hpp"

namespace vell::cli::commands::report {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("report")); }

}  // namespace vell::cli::commands::report
