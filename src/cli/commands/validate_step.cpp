#include "cli/commands/validate_step.hpp"

#include <utility>

#include "core/validation/validate.hpp"

namespace vell::cli::commands {

ValidationOutcome validate(repository::RequirementSet<> set) {
  validation::Validation validated = validation::validate(std::move(set));
  return {std::move(validated.set), std::move(validated.diagnostics)};
}

}  // namespace vell::cli::commands
