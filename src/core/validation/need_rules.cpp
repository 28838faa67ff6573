/*
 * Checks each need's stakeholder references and then its stored content hash, adding the findings
 * in the order the set yields its needs.
 */
#include "core/validation/need_rules.hpp"

#include <string>

#include "core/validation/finding.hpp"
#include "core/validation/stale_hash_message.hpp"

namespace vell::validation {

std::vector<model::Diagnostic> lint_needs(const repository::RequirementSetData& set) {
  std::vector<model::Diagnostic> findings;
  for (const auto& [id, need] : set.needs) {
    for (const model::StakeholderId& stakeholder : need.stakeholders) {
      // Identifiers in `unparsed_ids` raise nothing here, even though the set has no such
      // stakeholder.
      if (set.stakeholders.contains(stakeholder) || set.unparsed_ids.contains(stakeholder.str())) {
        continue;
      }
      findings.push_back(item_finding(
          set, id, "VL023", "need references unknown stakeholder `" + stakeholder.str() + "`",
          "stakeholders"));
    }
    // A need without a stored hash raises nothing, and one already marked current skips the
    // recomputation.
    if (need.content_hash && need.stored_hash_check.state != model::StoredHash::kCurrent) {
      const std::string computed = need.compute_content_hash();
      if (*need.content_hash != computed) {
        findings.push_back(item_finding(
            set, id, "VL021", stale_hash_message(*need.content_hash, computed), "content_hash"));
      }
    }
  }
  return findings;
}

}  // namespace vell::validation
