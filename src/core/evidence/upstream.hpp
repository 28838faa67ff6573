#pragma once
// What stands above a requirement: its ancestors through `parents` and the needs they (or it)
// satisfy, with their content hashes, and which of them changed since a snapshot was taken.

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/evidence/evidence_store.hpp"
#include "core/evidence/records.hpp"
#include "core/model/ids.hpp"
#include "core/model/requirement.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::evidence {

/// Content hashes of a set's items, each computed once: recording a run, and judging every
/// requirement, ask for the same requirements and the parents and needs above them again and
/// again.
class ContentHashes {
 public:
  const std::string& of(const model::Requirement& requirement);
  const std::string& of(const model::Need& need);

 private:
  std::unordered_map<const void*, std::string> hashes_;  // by the item in the set
};

/// A set's requirements and needs found by identifier. Refers to `set`, which must outlive
/// it and stay unchanged.
class ItemFinder {
 public:
  using RequirementEntry = std::pair<const model::RequirementId, model::Requirement>;
  using NeedEntry = std::pair<const model::NeedId, model::Need>;

  /// `indexed`: find items through hash indexes built here, which pays for itself only when
  /// most of a large set is asked about.
  explicit ItemFinder(const ValidatedSet& set, bool indexed = false);

  const ValidatedSet& set() const { return set_; }
  /// The loaded requirement named `id`, or nullptr.
  const RequirementEntry* find_requirement(const model::RequirementId& id) const;
  /// The loaded need named `id`, or nullptr.
  const NeedEntry* find_need(const model::NeedId& id) const;
  /// The hash of an upstream item: the need named `id`, else the requirement; nullptr when
  /// neither is loaded.
  const std::string* item_hash(std::string_view id, ContentHashes& hashes) const;

 private:
  const ValidatedSet& set_;
  bool indexed_;
  std::unordered_map<std::string_view, const RequirementEntry*> requirement_index_;
  std::unordered_map<std::string_view, const NeedEntry*> need_index_;
};

/// The identifiers of the ancestors through `parents` (transitively, the requirement itself
/// excluded) and of every need that the requirement or one of them satisfies, sorted; only
/// loaded items count.
std::set<std::string> upstream_ids(const ValidatedSet& set, const model::RequirementId& id);
/// upstream_ids, each with its item's current content hash.
UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id);
/// The same, with hashes taken from and added to `hashes`.
UpstreamMap upstream_hashes(const ValidatedSet& set, const model::RequirementId& id,
                            ContentHashes& hashes);
/// The same, with items found through `items`.
UpstreamMap upstream_hashes(const ItemFinder& items, const model::RequirementId& id,
                            ContentHashes& hashes);

/// The identifiers, sorted, of upstream items whose hash differs from the recorded snapshot:
/// the current review's, or else the union of the snapshots of the requirement's current
/// evidence records.
std::vector<std::string> upstream_changes(const ValidatedSet& set, const model::RequirementId& id,
                                          const model::Requirement& requirement,
                                          std::string_view current_hash, const Evidence& evidence);
/// The same for a caller that has already looked up the requirement's evidence: `records`
/// holds the record of each of its activities in file order (nullptr where there is none),
/// `review` its review or nullptr; items are found through `items`, hashes kept in `hashes`.
std::vector<std::string> upstream_changes(const ItemFinder& items, ContentHashes& hashes,
                                          const model::RequirementId& id,
                                          std::string_view current_hash,
                                          std::span<const ActivityEvidence* const> records,
                                          const Review* review);

}  // namespace vell::evidence
