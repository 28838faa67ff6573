#include "cli/commands/review.hpp"

namespace vell::cli::commands::review {

CommandResult run(const Context&, const Args&) { return util::unexpected(not_built("review")); }

}  // namespace vell::cli::commands::review
