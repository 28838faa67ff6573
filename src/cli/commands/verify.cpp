#include "cli/commands/verify.hpp"

namespace vell::cli::commands::verify {

CommandResult run(const Context&, const VerifyArgs&) {
  return util::unexpected(not_built("verify"));
}

}  // namespace vell::cli::commands::verify
