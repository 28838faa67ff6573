/*
 * Collects the loaded ancestors and needs above a requirement by walking its parents, then either
 * pairs each with its content hash or reports those whose hash no longer matches a recorded
 * snapshot. The overloads that take a set build a throwaway finder and hash cache and hand over to
 * those that take both, so a caller with many requirements can share one of each. Identifiers
 * travel as views into the set or the evidence and become strings only in the results, so neither
 * may change during a call.
 */
#include "core/evidence/upstream.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace vell::evidence {
namespace {

// The snapshot recorded for the requirement's current wording, as views into the evidence:
// the current review's, or else the union of the current records' (a later activity wins).
using SnapshotView = std::map<std::string_view, std::string_view>;

SnapshotView recorded_snapshot(const model::RequirementId& id, std::string_view current_hash,
                               std::span<const ActivityEvidence* const> records,
                               const Review* review) {
  SnapshotView snapshot;
  // A review of the current wording settles it alone: even when its upstream is empty, the
  // activity records are not consulted.
  if (review != nullptr && review->requirement_hash == current_hash) {
    for (const auto& [item, hash] : review->upstream) snapshot.emplace(item, hash);
    return snapshot;
  }
  for (const ActivityEvidence* record : records) {
    // A record made for another requirement or an earlier wording says nothing about what stood
    // above the present one.
    if (record == nullptr || record->requirement != id ||
        record->requirement_hash != current_hash) {
      continue;
    }
    // Unlike the emplace above, this overwrites: if the first record has N1 at hash a and a later
    // one has it at b, the snapshot holds b.
    for (const auto& [item, hash] : record->upstream) snapshot.insert_or_assign(item, hash);
  }
  return snapshot;
}

// Requirements already walked through. Most requirements have a handful of ancestors, looked
// through in place; a large ancestry moves to a hash set.
class Visited {
 public:
  // False when `id` was seen before.
  bool insert(std::string_view id) {
    // A filled large_ is itself the sign that the switch has happened; from then on few_ is no
    // longer read or extended.
    if (!large_.empty()) return large_.insert(id).second;
    if (std::find(few_.begin(), few_.end(), id) != few_.end()) return false;
    few_.push_back(id);
    // The 33rd distinct id triggers the move, and all 33 are copied so that none seen earlier
    // counts as new.
    if (few_.size() > kFew) large_.insert(few_.begin(), few_.end());
    return true;
  }

 private:
  static constexpr std::size_t kFew = 32;
  std::vector<std::string_view> few_;
  std::unordered_set<std::string_view> large_;
};

// upstream_ids as views into the set, sorted and distinct.
std::vector<std::string_view> upstream_views(const ItemFinder& items,
                                             const model::RequirementId& id) {
  std::vector<std::string_view> result;
  // Holds pointers to the caller's id and to parent lists inside the set, so `current` below stays
  // valid after its pointer is popped.
  std::vector<const model::RequirementId*> stack{&id};
  Visited visited;
  while (!stack.empty()) {
    const model::RequirementId& current = *stack.back();
    stack.pop_back();
    // Ends the walk when parents form a cycle, and expands an ancestor shared by two branches
    // once.
    if (!visited.insert(current.str())) continue;
    const ItemFinder::RequirementEntry* found = items.find_requirement(current);
    // An ancestor that is not loaded also cuts off whatever is reachable only through it.
    if (found == nullptr) continue;
    const model::Requirement& requirement = found->second;
    // The starting requirement is left out, but its needs and parents are still followed.
    if (current != id) result.push_back(found->first.str());
    for (const model::NeedId& need_id : requirement.trace.satisfies) {
      if (const ItemFinder::NeedEntry* need = items.find_need(need_id)) {
        result.push_back(need->first.str());
      }
    }
    for (const model::RequirementId& parent : requirement.trace.parents) stack.push_back(&parent);
  }
  // If a requirement and its parent both satisfy N1, it was pushed twice; sorting brings the two
  // together for unique, and upstream_changes needs the order for its binary search.
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

}  // namespace

const std::string& ContentHashes::of(const model::Requirement& requirement) {
  // Keyed by address, so an item must neither move nor change while the cache is in use. The
  // returned reference survives later insertions, as unordered_map does not relocate its elements.
  auto [at, added] = hashes_.try_emplace(&requirement);
  if (added) at->second = model::current_content_hash(requirement);
  return at->second;
}

const std::string& ContentHashes::of(const model::Need& need) {
  auto [at, added] = hashes_.try_emplace(&need);
  if (added) at->second = model::current_content_hash(need);
  return at->second;
}

ItemFinder::ItemFinder(const ValidatedSet& set, bool indexed) : set_(set), indexed_(indexed) {
  if (!indexed_) return;
  requirement_index_.reserve(set.requirements.size());
  for (const RequirementEntry& entry : set.requirements) {
    // Key and value both refer to the set's own entry; nothing is copied.
    requirement_index_.emplace(entry.first.str(), &entry);
  }
  need_index_.reserve(set.needs.size());
  for (const NeedEntry& entry : set.needs) need_index_.emplace(entry.first.str(), &entry);
}

const ItemFinder::RequirementEntry* ItemFinder::find_requirement(
    const model::RequirementId& id) const {
  if (indexed_) {
    auto found = requirement_index_.find(id.str());
    return found == requirement_index_.end() ? nullptr : found->second;
  }
  auto found = set_.requirements.find(id);
  return found == set_.requirements.end() ? nullptr : &*found;
}

const ItemFinder::NeedEntry* ItemFinder::find_need(const model::NeedId& id) const {
  if (indexed_) {
    auto found = need_index_.find(id.str());
    return found == need_index_.end() ? nullptr : found->second;
  }
  auto found = set_.needs.find(id);
  return found == set_.needs.end() ? nullptr : &*found;
}

// The pointer returned leads into `hashes`, not into the finder, and is good for as long as that
// cache lives.
const std::string* ItemFinder::item_hash(std::string_view id, ContentHashes& hashes) const {
  // A text that names both a need and a requirement takes the need's hash.
  if (const NeedEntry* need = find_need(model::NeedId(id))) return &hashes.of(need->second);
  if (const RequirementEntry* requirement = find_requirement(model::RequirementId(id))) {
    return &hashes.of(requirement->second);
  }
  return nullptr;
}

std::set<std::string> upstream_ids(const ValidatedSet& set, const model::RequirementId& id) {
  std::set<std::string> result;
  // The temporary finder may be gone before the loop body runs; the views point into the set, not
  // into it.
  for (std::string_view item : upstream_views(ItemFinder(set), id)) result.emplace(item);
  return result;
}

UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id) {
  ContentHashes hashes;
  return upstream_hashes(set, id, hashes);
}

UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id,
                            ContentHashes& hashes) {
  return upstream_hashes(ItemFinder(set), id, hashes);
}

UpstreamMap upstream_hashes(const ItemFinder& items, const model::RequirementId& id,
                            ContentHashes& hashes) {
  UpstreamMap result;
  for (std::string_view item : upstream_views(items, id)) {
    // Dereferenced unchecked because upstream_views lists only items that this same finder has
    // found.
    result.emplace(item, *items.item_hash(item, hashes));
  }
  return result;
}

std::vector<std::string> upstream_changes(const ValidatedSet& set, const model::RequirementId& id,
                                          const model::Requirement& requirement,
                                          std::string_view current_hash, const Evidence& evidence) {
  std::vector<const ActivityEvidence*> records;
  for (const model::VerificationActivity& activity : requirement.verification.activities) {
    auto record = evidence.activity_evidence.find(activity.id);
    // A missing record keeps its place as nullptr, and activity order is kept because it decides
    // which snapshot entry wins.
    records.push_back(record == evidence.activity_evidence.end() ? nullptr : &record->second);
  }
  auto review = evidence.reviews.find(id);
  ContentHashes hashes;
  return upstream_changes(ItemFinder(set), hashes, id, current_hash, records,
                          review == evidence.reviews.end() ? nullptr : &review->second);
}

std::vector<std::string> upstream_changes(const ItemFinder& items, ContentHashes& hashes,
                                          const model::RequirementId& id,
                                          std::string_view current_hash,
                                          std::span<const ActivityEvidence* const> records,
                                          const Review* review) {
  const SnapshotView snapshot = recorded_snapshot(id, current_hash, records, review);
  // With nothing recorded there is nothing to compare, and the walk is spared.
  if (snapshot.empty()) return {};
  const std::vector<std::string_view> current = upstream_views(items, id);
  std::vector<std::string> changed;  // in snapshot order, which is already sorted and unique
  // Only recorded items are considered, so one that joined the upstream later is not reported.
  // With N1:a, R2:b and R3:c recorded, and now N1 at a and R2 at x above the requirement, the
  // result is R2 alone: N1 is unchanged and R3 is no longer upstream.
  for (const auto& [item, hash] : snapshot) {
    // The search must come first: it establishes that the item is loaded, without which item_hash
    // could return nullptr.
    if (std::binary_search(current.begin(), current.end(), item) &&
        *items.item_hash(item, hashes) != hash) {
      changed.emplace_back(item);
    }
  }
  return changed;
}

}  // namespace vell::evidence
