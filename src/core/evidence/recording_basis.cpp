#include "core/evidence/recording_basis.hpp"

#include "core/repository/requirement_set.hpp"

namespace vell::evidence {

RecordingBasis::RecordingBasis(const ValidatedSet& set) : items_(set, /*indexed=*/true) {
  std::size_t activities = 0;
  for (const auto& entry : set.requirements) {
    activities += entry.second.verification.activities.size();
  }
  owners_.reserve(activities);
  // Requirements come in identifier order, so the greatest one to list an activity stays.
  for (const auto& [id, requirement] : set.requirements) {
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      owners_.insert_or_assign(activity.id, &requirement);
    }
  }
  // Most requirements have several activities; their snapshot is worked out once.
  snapshots_.reserve(set.requirements.size());
}

const model::Requirement* RecordingBasis::owner(std::string_view activity) const {
  const auto found = owners_.find(activity);
  return found == owners_.end() ? nullptr : found->second;
}

const std::string& RecordingBasis::hash(const model::Requirement& requirement) {
  return hashes_.of(requirement);
}

const UpstreamMap& RecordingBasis::upstream(const model::Requirement& requirement) {
  auto [at, added] = snapshots_.try_emplace(&requirement);
  if (added) at->second = upstream_hashes(items_, requirement.id, hashes_);
  return at->second;
}

void RecordingBasis::prepare(const Evidence& evidence, const std::atomic<bool>& stop) {
  for (const auto& [id, requirement] : set().requirements) {
    if (stop.load(std::memory_order_relaxed)) return;
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      if (owner(activity.id) != &requirement) continue;
      const std::string& current = hash(requirement);
      // Evidence::apply keeps a record's snapshot while the record's requirement and its
      // wording stay the same; every other run takes the current one.
      const auto record = evidence.activity_evidence.find(activity.id);
      const bool keeps_snapshot =
          record != evidence.activity_evidence.end() && record->second.requirement == id &&
          record->second.requirement_hash == current && !record->second.upstream.empty();
      if (!keeps_snapshot) upstream(requirement);
    }
  }
}

}  // namespace vell::evidence
