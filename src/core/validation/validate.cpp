#include "core/validation/validate.hpp"

#include <iterator>
#include <utility>

#include "core/validation/cycles.hpp"
#include "core/validation/finding.hpp"
#include "core/validation/lint_requirements.hpp"
#include "core/validation/need_rules.hpp"
#include "core/validation/orphans.hpp"
#include "core/validation/required_paths.hpp"
#include "core/validation/resolve_lines.hpp"

namespace vell::validation {
namespace {

void append(std::vector<model::Diagnostic>& to, std::vector<model::Diagnostic> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

Validation validate(repository::RequirementSet<repository::Unvalidated> set) {
  std::vector<model::Diagnostic> findings = std::move(set.diagnostics);
  set.diagnostics.clear();
  append(findings, lint_requirements(set));
  append(findings, lint_needs(set));
  const auto& rules = set.config.validation;
  if (rules.forbid_orphans) append(findings, orphan_findings(set));
  if (rules.forbid_circular_traces) append(findings, cycle_findings(set));
  append(findings, required_path_findings(set));
  resolve_lines(findings, set);
  return Validation{validated_set(std::move(set)), std::move(findings)};
}

repository::LoadOptions placing_load_options() {
  return repository::LoadOptions{.threads = 0, .key_paths = item_fields()};
}

repository::RequirementSet<repository::Validated> validated_set(
    repository::RequirementSet<repository::Unvalidated> set) {
  set.diagnostics.clear();
  return repository::RequirementSet<repository::Validated>(
      std::move(static_cast<repository::RequirementSetData&>(set)));
}

}  // namespace vell::validation
