#include "cli/commands/diff.hpp"

namespace vell::cli::commands::diff {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("diff")); }

}  // namespace vell::cli::commands::diff
