#include "cli/commands/search.hpp"

namespace vell::cli::commands::search {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("search")); }

}  // namespace vell::cli::commands::search
