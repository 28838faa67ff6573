#pragma once
// What recording runs in the evidence needs of the set, apart from the runs themselves: the
// requirement each activity belongs to, content hashes and upstream snapshots. It can be
// worked out ahead, while the results are still being read, and is then only looked up.

#include <atomic>
#include <string_view>
#include <unordered_map>

#include "core/evidence/evidence_store.hpp"
#include "core/evidence/records.hpp"
#include "core/evidence/upstream.hpp"
#include "core/model/requirement.hpp"

namespace vell::evidence {

class RecordingBasis {
 public:
  /// Refers to `set`, which must outlive the basis and stay unchanged.
  explicit RecordingBasis(const ValidatedSet& set);
  RecordingBasis(const RecordingBasis&) = delete;
  RecordingBasis& operator=(const RecordingBasis&) = delete;

  const ValidatedSet& set() const { return items_.set(); }
  /// The requirement that lists the activity (of several, the greatest identifier), or nullptr.
  const model::Requirement* owner(std::string_view activity) const;
  /// The requirement's content hash.
  const std::string& hash(const model::Requirement& requirement);
  /// What stands above the requirement, with content hashes.
  const UpstreamMap& upstream(const model::Requirement& requirement);

  /// Works out what recording a run of each activity would ask for: its requirement's hash,
  /// and its snapshot unless the activity's record in `evidence` keeps its own. Returns early
  /// once `stop` is set; whatever is left is worked out when asked for.
  void prepare(const Evidence& evidence, const std::atomic<bool>& stop);

 private:
  std::unordered_map<std::string_view, const model::Requirement*> owners_;
  ContentHashes hashes_;
  ItemFinder items_;
  std::unordered_map<const model::Requirement*, UpstreamMap> snapshots_;
};

}  // namespace vell::evidence
