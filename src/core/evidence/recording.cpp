// Evidence::apply and Evidence::review: the two ways records change between load and save.

#include <algorithm>
#include <string_view>

#include "core/evidence/evidence_store.hpp"
#include "core/evidence/recording_basis.hpp"
#include "core/evidence/upstream.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::evidence {
namespace {

bool recordable(const ActivityRun& run) {
  return run.any_failed || (run.missing.empty() && run.ambiguous.empty() && !run.tests.empty());
}

// Whether two records differ in what a reported change is about; the commit and the tests'
// hash never decide it, and upstream snapshots only when both have one.
bool differs(const ActivityEvidence& a, const ActivityEvidence& b) {
  if (a.requirement != b.requirement || a.requirement_hash != b.requirement_hash ||
      a.outcome != b.outcome || a.tests != b.tests || a.unchanged_tests != b.unchanged_tests) {
    return true;
  }
  return !a.upstream.empty() && !b.upstream.empty() && a.upstream != b.upstream;
}

}  // namespace

std::vector<EvidenceChange> Evidence::apply(const ValidatedSet& set,
                                            const std::map<std::string, ActivityRun>& runs,
                                            const std::optional<std::string>& commit) {
  RecordingBasis basis(set);
  return apply(basis, runs, commit);
}

std::vector<EvidenceChange> Evidence::apply(RecordingBasis& basis,
                                            const std::map<std::string, ActivityRun>& runs,
                                            const std::optional<std::string>& commit) {
  const ValidatedSet& set = basis.set();
  std::vector<EvidenceChange> changes;
  changes.reserve(runs.size());
  // Runs and records are both in activity order: one walk through the records finds each
  // run's record, or the place for a new one.
  auto cursor = activity_evidence.begin();
  for (const auto& [activity, run] : runs) {
    const model::Requirement* owner = basis.owner(activity);
    if (owner == nullptr || !recordable(run)) continue;
    const model::Requirement& requirement = *owner;
    const std::string& hash = basis.hash(requirement);
    while (cursor != activity_evidence.end() && cursor->first < activity) ++cursor;
    const auto existing = cursor != activity_evidence.end() && cursor->first == activity
                              ? cursor
                              : activity_evidence.end();
    const ActivityEvidence* previous =
        existing == activity_evidence.end() ? nullptr : &existing->second;

    ActivityEvidence next;
    next.id = activity;
    next.requirement = requirement.id;
    next.requirement_hash = hash;
    next.outcome = run.any_failed ? Outcome::kFailed : Outcome::kPassed;
    next.tests = run.tests;
    next.commit = commit;
    next.tests_hash = run.tests_hash;
    if (previous == nullptr || previous->requirement != requirement.id) {
      next.upstream = basis.upstream(requirement);
    } else if (previous->requirement_hash == hash) {
      // The snapshot stays until the requirement itself changes, so a change above it keeps
      // showing until someone reviews it.
      next.upstream = previous->upstream.empty() ? basis.upstream(requirement) : previous->upstream;
      next.unchanged_tests =
          previous->unchanged_tests &&
          (!previous->tests_hash || (run.tests_hash && *run.tests_hash == *previous->tests_hash));
    } else {
      next.upstream = basis.upstream(requirement);
      next.unchanged_tests =
          previous->tests_hash && run.tests_hash && *previous->tests_hash == *run.tests_hash;
      if (next.unchanged_tests) reviews.erase(requirement.id);
    }

    if (previous == nullptr) {
      changes.push_back(Added{next});
      activity_evidence.emplace_hint(cursor, activity, std::move(next));
    } else if (differs(*previous, next)) {
      changes.push_back(Updated{*previous, next});
      existing->second = std::move(next);
    } else {
      ActivityEvidence& kept = existing->second;
      if (kept.tests_hash != next.tests_hash || (kept.upstream.empty() && !next.upstream.empty())) {
        kept.tests_hash = std::move(next.tests_hash);
        kept.upstream = std::move(next.upstream);
        dirty = true;
      }
      // A kept record keeps the commit it was recorded against; one recorded before there
      // was any commit takes this run's, or running verify again after committing could never
      // name the commit.
      if (!kept.commit && next.commit) {
        kept.commit = std::move(next.commit);
        dirty = true;
      }
    }
  }

  // A file that did not load may define what nothing loaded accounts for: while there is one,
  // such records stay as they are, since removing them would lose evidence for good.
  const bool every_file_loaded = set.unloaded_files == 0;
  kept_unloaded = 0;
  const std::size_t recorded = changes.size();
  for (auto it = activity_evidence.begin(); it != activity_evidence.end();) {
    if (basis.owner(it->first) != nullptr) {
      ++it;
      continue;
    }
    if (!every_file_loaded) {
      ++kept_unloaded;
      ++it;
      continue;
    }
    changes.push_back(Removed{std::move(it->second)});
    it = activity_evidence.erase(it);
  }

  const auto not_in_set = [&](const auto& entry) {
    return !set.requirements.contains(entry.first);
  };
  if (!every_file_loaded) {
    kept_unloaded +=
        static_cast<std::size_t>(std::count_if(reviews.begin(), reviews.end(), not_in_set));
  } else if (std::erase_if(reviews, not_in_set) != 0) {
    dirty = true;
  }

  // Records made and records removed each came in activity order and name different
  // activities: merging the two runs sorts them.
  std::inplace_merge(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(recorded),
                     changes.end(), [](const EvidenceChange& a, const EvidenceChange& b) {
                       return change_activity(a) < change_activity(b);
                     });
  return changes;
}

std::optional<Review> Evidence::review(const ValidatedSet& set, const model::RequirementId& id,
                                       std::string date, std::optional<std::string> commit,
                                       std::optional<std::string> note) {
  auto found = set.requirements.find(id);
  if (found == set.requirements.end()) return std::nullopt;
  Review stored;
  stored.requirement = id;
  stored.requirement_hash = model::current_content_hash(found->second);
  stored.upstream = upstream_hashes(set, id);
  stored.date = std::move(date);
  stored.commit = std::move(commit);
  stored.note = std::move(note);
  reviews.insert_or_assign(id, stored);
  return stored;
}

}  // namespace vell::evidence
