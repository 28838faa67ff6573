/*
 * Decides how far requirements are verified and which needs are satisfied. A Judge gathers the
 * linked activity ids and the evidence records once; its judge method then gives activities a
 * state, collects suspect reasons and combines both with base_status into a closure status.
 * verification_status shares one const Judge among threads that fill separate slots, while
 * verification_status_of runs the same judging for a single id, so both follow the same rules.
 * satisfaction_closure is independent of all this and looks at the trace lists alone.
 */
#include "core/analysis/verification_status.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/evidence/upstream.hpp"
#include "util/parallel_for.hpp"
#include "util/utf8.hpp"

namespace vell::analysis {
namespace {

using Kind = ActivityState::Kind;

// The comparison is exact: a hand-written "passed" in lower case or with a trailing space is not
// "Passed", and base_status then counts it merely as progress.
bool is_manual(const ActivityState& state, std::string_view text) {
  return state.kind == Kind::kManual && state.status && *state.status == text;
}

// The order of the tests decides: one failed activity outweighs a suspect one, and a suspect one
// outweighs passes. The states passed, passed and not_run match neither of the first two tests,
// fail the test for all passed and end as kInProgress because something passed.
ClosureStatus base_status(const model::Requirement& requirement,
                          const std::vector<ActivityState>& states) {
  const auto& criteria = requirement.verification.success_criteria;
  // Returning here on empty states also keeps the `all` test below from holding trivially, which
  // would make a requirement without activities verified.
  if (states.empty() || !criteria || util::is_blank(*criteria)) return ClosureStatus::kGap;
  auto any = [&](auto test) { return std::any_of(states.begin(), states.end(), test); };
  auto all = [&](auto test) { return std::all_of(states.begin(), states.end(), test); };
  if (any([](const ActivityState& s) {
        return s.kind == Kind::kFailed || is_manual(s, "Failed");
      })) {
    return ClosureStatus::kFailed;
  }
  if (any([](const ActivityState& s) { return s.kind == Kind::kSuspect; })) {
    return ClosureStatus::kSuspect;
  }
  if (all([](const ActivityState& s) {
        return s.kind == Kind::kPassed || is_manual(s, "Passed") || is_manual(s, "Waived");
      })) {
    return ClosureStatus::kVerified;
  }
  const auto& activities = requirement.verification.activities;
  // executed_at is read from the requirement rather than from the states, so an activity with that
  // field set makes the requirement in progress even when its state is not_run.
  const bool executed = std::any_of(activities.begin(), activities.end(),
                                    [](const auto& activity) { return activity.executed_at; });
  if (executed || any([](const ActivityState& s) {
        return s.kind == Kind::kPassed || (s.kind == Kind::kManual && s.status);
      })) {
    return ClosureStatus::kInProgress;
  }
  return ClosureStatus::kPlanned;
}

// What judging a requirement looks up, gathered once for the whole set and only read after.
class Judge {
 public:
  // The lookup tables hold views and pointers into `links` and `evidence`, and evidence_ is a
  // reference, so both arguments must outlive the Judge and stay unchanged.
  Judge(const repository::RequirementSet<repository::Validated>& set,
        std::span<const scan::SourceLink> links, const evidence::Evidence& evidence, bool indexed)
      : evidence_(evidence), items_(set, indexed) {
    linked_.reserve(links.size());
    for (const scan::SourceLink& link : links) linked_.insert(link.activity);
    // Each activity's record is looked up once here, not in the large ordered map for every
    // question asked of it.
    records_by_activity_.reserve(evidence.activity_evidence.size());
    for (const auto& [activity, record] : evidence.activity_evidence) {
      records_by_activity_.emplace(activity, &record);
    }
  }

  // Ancestors and needs are shared by many requirements: `hashes` keeps each hash computed.
  RequirementVerification judge(const model::RequirementId& id,
                                const model::Requirement& requirement,
                                evidence::ContentHashes& hashes) const {
    const std::string& hash = hashes.of(requirement);
    const auto found_review = evidence_.reviews.find(id);
    const evidence::Review* review =
        found_review == evidence_.reviews.end() ? nullptr : &found_review->second;
    // A review counts only for the text it was made against: once the requirement's hash changes,
    // the stored review no longer matches and stops excusing unchanged tests.
    const bool reviewed = review != nullptr && review->requirement_hash == hash;

    RequirementVerification verification;
    std::vector<std::string> changed;
    std::vector<std::string> unchanged;
    std::vector<ActivityState> states;
    std::vector<const evidence::ActivityEvidence*> records;
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      const auto found = records_by_activity_.find(activity.id);
      const evidence::ActivityEvidence* record =
          found == records_by_activity_.end() ? nullptr : found->second;
      // A null is kept for an activity without a record, so records[i] belongs to the i-th
      // activity.
      records.push_back(record);
      ActivityState state;
      if (linked_.contains(activity.id)) {
        if (record == nullptr) {
          state.kind = Kind::kNotRun;
        } else if (record->outcome == evidence::Outcome::kFailed) {
          // Tested before the hashes, so a failure recorded against an older text still counts as
          // failed and not as suspect.
          state.kind = Kind::kFailed;
        } else if (record->requirement == id && record->requirement_hash == hash) {
          state.kind = Kind::kPassed;
          if (record->unchanged_tests && !reviewed) {
            state.kind = Kind::kSuspect;
            unchanged.push_back(activity.id);
          }
        } else {
          // Reached when the record did not fail but was made for another requirement or another
          // hash; a matching review does not lift this state.
          state.kind = Kind::kSuspect;
          changed.push_back(activity.id);
        }
      } else {
        state.kind = Kind::kManual;
        if (activity.status && !util::is_blank(*activity.status)) state.status = *activity.status;
      }
      states.push_back(state);
      verification.activities.emplace_back(activity.id, state);
      verification.activity_states.push_back({activity.id, state});
    }

    using Reason = SuspectReason::Kind;
    if (!changed.empty()) {
      verification.suspect_reasons.push_back({Reason::kRequirementChanged, std::move(changed)});
    }
    if (!unchanged.empty()) {
      verification.suspect_reasons.push_back({Reason::kTestsUnchanged, std::move(unchanged)});
    }
    std::vector<std::string> upstream =
        evidence::upstream_changes(items_, hashes, id, hash, records, review);
    if (!upstream.empty()) {
      verification.suspect_reasons.push_back({Reason::kUpstreamChanged, std::move(upstream)});
    }

    const ClosureStatus base = base_status(requirement, states);
    // A reason overrides any base but kFailed: a requirement whose activities all passed becomes
    // kSuspect after an upstream change, and so does one whose base is kGap.
    verification.status = verification.suspect_reasons.empty() || base == ClosureStatus::kFailed
                              ? base
                              : ClosureStatus::kSuspect;
    return verification;
  }

 private:
  const evidence::Evidence& evidence_;
  const evidence::ItemFinder items_;
  std::unordered_set<std::string_view> linked_;
  std::unordered_map<std::string_view, const evidence::ActivityEvidence*> records_by_activity_;
};

// Requirements judged by one thread at a time, each range with its own hash cache: hashing a
// requirement is most of the work, and a shared cache would have every thread wait on it.
constexpr std::size_t kRequirementsPerRange = 512;

}  // namespace

std::map<model::RequirementId, RequirementVerification> verification_status(
    const repository::RequirementSet<repository::Validated>& set,
    std::span<const scan::SourceLink> links, const evidence::Evidence& evidence) {
  const Judge judge(set, links, evidence, /*indexed=*/true);
  std::vector<const std::pair<const model::RequirementId, model::Requirement>*> entries;
  entries.reserve(set.requirements.size());
  for (const auto& entry : set.requirements) entries.push_back(&entry);
  // Sized before the threads start, so that each index is written by one range alone and the
  // vector never grows under them.
  std::vector<RequirementVerification> judged(entries.size());
  // Rounds up: 1000 requirements give (1000 + 511) / 512 = 2 ranges, covering 0 to 511 and 512 to
  // 999, and an empty set gives 0.
  const std::size_t ranges = (entries.size() + kRequirementsPerRange - 1) / kRequirementsPerRange;
  util::parallel_for(ranges, util::thread_count_for(entries.size(), kRequirementsPerRange),
                     [&](std::size_t range) {
                       evidence::ContentHashes hashes;
                       const std::size_t end =
                           std::min(entries.size(), (range + 1) * kRequirementsPerRange);
                       for (std::size_t at = range * kRequirementsPerRange; at < end; ++at) {
                         judged[at] = judge.judge(entries[at]->first, entries[at]->second, hashes);
                       }
                     });
  std::map<model::RequirementId, RequirementVerification> result;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    result.emplace_hint(result.end(), entries[at]->first, std::move(judged[at]));  // id order
  }
  return result;
}

std::optional<RequirementVerification> verification_status_of(
    const repository::RequirementSet<repository::Validated>& set,
    std::span<const scan::SourceLink> links, const evidence::Evidence& evidence,
    const model::RequirementId& id) {
  const auto found = set.requirements.find(id);
  if (found == set.requirements.end()) return std::nullopt;
  evidence::ContentHashes hashes;
  return Judge(set, links, evidence, /*indexed=*/false).judge(found->first, found->second, hashes);
}

std::map<model::NeedId, SatisfactionStatus> satisfaction_closure(
    const repository::RequirementSet<repository::Validated>& set) {
  std::map<model::NeedId, SatisfactionStatus> result;
  // Needs are entered first as unsatisfied, so the second pass can only flip entries; an id in
  // trace.satisfies that the set lacks is not found and adds nothing.
  for (const auto& [id, need] : set.needs) result.emplace(id, SatisfactionStatus::kUnsatisfied);
  for (const auto& [id, requirement] : set.requirements) {
    for (const model::NeedId& need : requirement.trace.satisfies) {
      const auto found = result.find(need);
      if (found != result.end()) found->second = SatisfactionStatus::kSatisfied;
    }
  }
  return result;
}

}  // namespace vell::analysis
