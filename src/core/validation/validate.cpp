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
#include "util/parallel_for.hpp"

namespace vell::validation {
namespace {

// Below this many requirements, the checks on the whole set cost less than a thread.
constexpr std::size_t kRequirementsForASideThread = 2048;

void append(std::vector<model::Diagnostic>& to, std::vector<model::Diagnostic> more) {
  // A set that loaded cleanly has no findings yet, and the rules' list is taken whole.
  if (to.empty()) {
    to = std::move(more);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The checks that look at the set as a whole, in finding order; each on one thread.
std::vector<model::Diagnostic> whole_set_findings(const repository::RequirementSetData& set) {
  std::vector<model::Diagnostic> findings = lint_needs(set);
  const auto& rules = set.config.validation;
  if (rules.forbid_orphans) append(findings, orphan_findings(set));
  if (rules.forbid_circular_traces) append(findings, cycle_findings(set));
  append(findings, required_path_findings(set));
  return findings;
}

// Every finding in validate's order, none placed yet.
model::Result<std::vector<model::Diagnostic>> unplaced_findings(
    repository::RequirementSet<repository::Unvalidated>& set) {
  std::vector<model::Diagnostic> findings = std::move(set.diagnostics);
  set.diagnostics.clear();
  model::Result<std::vector<model::Diagnostic>> per_requirement;
  std::vector<model::Diagnostic> whole_set;
  // The per-requirement rules keep the pool busy; the checks on the whole set (cycles above
  // all) run on one thread beside them instead of after them. No check changes the set.
  auto requirement_rules = [&] { per_requirement = lint_requirements(set); };
  auto set_checks = [&] { whole_set = whole_set_findings(set); };
  if (set.requirements.size() < kRequirementsForASideThread) {
    requirement_rules();
    set_checks();
  } else {
    util::run_side_by_side(requirement_rules, set_checks);
  }
  if (!per_requirement) return util::unexpected(std::move(per_requirement).error());
  append(findings, std::move(*per_requirement));
  append(findings, std::move(whole_set));
  return findings;
}

}  // namespace

model::Result<Validation> validate(repository::RequirementSet<repository::Unvalidated> set) {
  auto findings = unplaced_findings(set);
  if (!findings) return util::unexpected(std::move(findings).error());
  resolve_lines(*findings, set);
  return Validation{validated_set(std::move(set)), std::move(*findings)};
}

model::Result<Validation> validate_about(repository::RequirementSet<repository::Unvalidated> set,
                                         std::string_view id) {
  auto findings = unplaced_findings(set);
  if (!findings) return util::unexpected(std::move(findings).error());
  std::erase_if(*findings, [&](const model::Diagnostic& finding) {
    return !finding.subject() || finding.subject()->id() != id;
  });
  // Placing every finding of a large set read its item files again; these few are cheap.
  resolve_lines(*findings, set);
  return Validation{validated_set(std::move(set)), std::move(*findings)};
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
