#pragma once
// What stands above a requirement: its ancestors through `parents` and the needs they (or it)
// satisfy, with their content hashes, and which of them changed since a snapshot was taken.

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/evidence/evidence_store.hpp"
#include "core/evidence/records.hpp"
#include "core/model/ids.hpp"
#include "core/model/requirement.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::evidence {

/// The identifiers of the ancestors through `parents` (transitively, the requirement itself
/// excluded) and of every need that the requirement or one of them satisfies, sorted; only
/// loaded items count.
std::set<std::string> upstream_ids(const ValidatedSet& set, const model::RequirementId& id);
/// Content hashes of a set's items, each computed once: recording a run asks for the same
/// requirements and the same parents and needs above them again for every activity.
class ContentHashes {
 public:
  const std::string& of(const model::Requirement& requirement);
  const std::string& of(const model::Need& need);

 private:
  std::unordered_map<const void*, std::string> hashes_;  // by the item in the set
};

/// upstream_ids, each with its item's current content hash.
UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id);
/// The same, with hashes taken from and added to `hashes`.
UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id,
                            ContentHashes& hashes);

/// The identifiers, sorted, of upstream items whose hash differs from the recorded snapshot:
/// the current review's, or else the union of the snapshots of the requirement's current
/// evidence records.
std::vector<std::string> upstream_changes(const ValidatedSet& set, const model::RequirementId& id,
                                          const model::Requirement& requirement,
                                          std::string_view current_hash, const Evidence& evidence);

}  // namespace vell::evidence
