#include "cli/commands/install_hook.hpp"

namespace vell::cli::commands::install_hook {

CommandResult run(const Context&) { return util::unexpected(not_built("install-hook")); }

}  // namespace vell::cli::commands::install_hook
