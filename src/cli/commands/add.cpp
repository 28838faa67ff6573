#include "cli/commands/add.hpp"

namespace vell::cli::commands::add {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("add")); }

}  // namespace vell::cli::commands::add
