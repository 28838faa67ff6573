#include "cli/commands/rehash.hpp"

namespace vell::cli::commands::rehash {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("rehash")); }

}  // namespace vell::cli::commands::rehash
