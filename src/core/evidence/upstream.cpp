#include "core/evidence/upstream.hpp"

#include <set>

namespace vell::evidence {
namespace {

// The snapshot recorded for the requirement's current wording.
UpstreamMap recorded_snapshot(const model::RequirementId& id, const model::Requirement& requirement,
                              std::string_view current_hash, const Evidence& evidence) {
  if (auto review = evidence.reviews.find(id);
      review != evidence.reviews.end() && review->second.requirement_hash == current_hash) {
    return review->second.upstream;
  }
  UpstreamMap snapshot;
  for (const model::VerificationActivity& activity : requirement.verification.activities) {
    auto record = evidence.activity_evidence.find(activity.id);
    if (record == evidence.activity_evidence.end() || record->second.requirement != id ||
        record->second.requirement_hash != current_hash) {
      continue;
    }
    // An activity listed later wins.
    for (const auto& [item, hash] : record->second.upstream) snapshot.insert_or_assign(item, hash);
  }
  return snapshot;
}

}  // namespace

std::set<std::string> upstream_ids(const ValidatedSet& set, const model::RequirementId& id) {
  std::set<std::string> result;
  std::vector<const model::RequirementId*> stack{&id};
  std::set<std::string_view> visited;
  while (!stack.empty()) {
    const model::RequirementId& current = *stack.back();
    stack.pop_back();
    if (!visited.insert(current.str()).second) continue;
    auto found = set.requirements.find(current);
    if (found == set.requirements.end()) continue;
    const model::Requirement& requirement = found->second;
    if (current != id) result.insert(current.str());
    for (const model::NeedId& need_id : requirement.trace.satisfies) {
      if (set.needs.contains(need_id)) result.insert(need_id.str());
    }
    for (const model::RequirementId& parent : requirement.trace.parents) stack.push_back(&parent);
  }
  return result;
}

const std::string& ContentHashes::of(const model::Requirement& requirement) {
  auto [at, added] = hashes_.try_emplace(&requirement);
  if (added) at->second = requirement.compute_content_hash();
  return at->second;
}

const std::string& ContentHashes::of(const model::Need& need) {
  auto [at, added] = hashes_.try_emplace(&need);
  if (added) at->second = need.compute_content_hash();
  return at->second;
}

UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id) {
  ContentHashes hashes;
  return upstream_hashes(set, id, hashes);
}

UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id,
                            ContentHashes& hashes) {
  UpstreamMap result;
  for (const std::string& item : upstream_ids(set, id)) {
    // A text that names both a need and a requirement takes the need's hash.
    if (auto need = set.needs.find(model::NeedId(item)); need != set.needs.end()) {
      result.emplace(item, hashes.of(need->second));
    } else {
      result.emplace(item, hashes.of(set.requirements.at(model::RequirementId(item))));
    }
  }
  return result;
}

std::vector<std::string> upstream_changes(const ValidatedSet& set, const model::RequirementId& id,
                                          const model::Requirement& requirement,
                                          std::string_view current_hash, const Evidence& evidence) {
  const UpstreamMap snapshot = recorded_snapshot(id, requirement, current_hash, evidence);
  if (snapshot.empty()) return {};
  const UpstreamMap current = upstream_hashes(set, id);
  std::vector<std::string> changed;  // in snapshot order, which is already sorted and unique
  for (const auto& [item, hash] : snapshot) {
    auto now = current.find(item);
    if (now != current.end() && now->second != hash) changed.push_back(item);
  }
  return changed;
}

}  // namespace vell::evidence
