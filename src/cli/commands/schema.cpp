#include "cli/commands/schema.hpp"

namespace vell::cli::commands::schema {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("schema")); }

}  // namespace vell::cli::commands::schema
