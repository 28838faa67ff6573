#include "cli/commands/export_cmd.hpp"

namespace vell::cli::commands::export_cmd {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("export")); }

}  // namespace vell::cli::commands::export_cmd
