/*
 * Moves the load findings out of the set before converting it to validated, so they are returned
 * beside it.
 */
#include "cli/commands/validate_step.hpp"

#include <utility>

namespace vell::cli::commands {

ValidationOutcome validate(repository::RequirementSet<> set) {
  std::vector<model::Diagnostic> diagnostics = std::move(set.diagnostics);
  set.diagnostics.clear();
  return {repository::RequirementSet<repository::Validated>(std::move(set)),
          std::move(diagnostics)};
}

}  // namespace vell::cli::commands
