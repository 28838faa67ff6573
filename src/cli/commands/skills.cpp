#include "cli/commands/skills.hpp"

namespace vell::cli::commands::skills {

CommandResult list(const Context&) { return util::unexpected(not_built("skills list")); }

CommandResult install(const Context&, const InstallArgs&) {
  return util::unexpected(not_built("skills install"));
}

}  // namespace vell::cli::commands::skills
