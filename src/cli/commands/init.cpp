#include "cli/commands/init.hpp"

namespace vell::cli::commands::init {

CommandResult run(const Context&, const InitOptions&) {
  return util::unexpected(not_built("init"));
}

CommandResult run_with_agents(const Context&, const InitOptions&) {
  return util::unexpected(not_built("init"));
}

}  // namespace vell::cli::commands::init
