#pragma once
// The verdicts of verification status: per activity a state, per requirement a closure status
// with the reasons it is suspect, and their JSON forms.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json_writer.hpp"
#include "util/name_table.hpp"

namespace vell::analysis {

/// Declaration order is the order of maps keyed by status.
enum class ClosureStatus { kVerified, kSuspect, kFailed, kInProgress, kPlanned, kGap };

/// The statuses' names in JSON.
inline constexpr util::NameEntry<ClosureStatus> kClosureStatusJsonNames[] = {
    {"verified", ClosureStatus::kVerified}, {"suspect", ClosureStatus::kSuspect},
    {"failed", ClosureStatus::kFailed},     {"in_progress", ClosureStatus::kInProgress},
    {"planned", ClosureStatus::kPlanned},   {"gap", ClosureStatus::kGap}};
static_assert(util::names_every_member(kClosureStatusJsonNames, 6));
/// The statuses' names in text.
inline constexpr util::NameEntry<ClosureStatus> kClosureStatusNames[] = {
    {"Verified", ClosureStatus::kVerified}, {"Suspect", ClosureStatus::kSuspect},
    {"Failed", ClosureStatus::kFailed},     {"InProgress", ClosureStatus::kInProgress},
    {"Planned", ClosureStatus::kPlanned},   {"Gap", ClosureStatus::kGap}};
static_assert(util::names_every_member(kClosureStatusNames, 6));

/// The status's name in kClosureStatusJsonNames.
std::string_view closure_status_json(ClosureStatus status);
/// The status's name in kClosureStatusNames.
std::string_view closure_status_name(ClosureStatus status);

struct ActivityState {
  enum class Kind { kPassed, kFailed, kSuspect, kNotRun, kManual };
  Kind kind = Kind::kNotRun;
  std::optional<std::string> status;  // only for kManual: the hand-written text, when not blank

  bool operator==(const ActivityState&) const = default;
};

inline constexpr util::NameEntry<ActivityState::Kind> kActivityStateNames[] = {
    {"passed", ActivityState::Kind::kPassed},
    {"failed", ActivityState::Kind::kFailed},
    {"suspect", ActivityState::Kind::kSuspect},
    {"not_run", ActivityState::Kind::kNotRun},
    {"manual", ActivityState::Kind::kManual}};
static_assert(util::names_every_member(kActivityStateNames, 5));

/// The kind's name in kActivityStateNames.
std::string_view activity_state_name(ActivityState::Kind kind);

struct ActivityStatus {
  std::string id;
  ActivityState state;

  bool operator==(const ActivityStatus&) const = default;
};

struct SuspectReason {
  enum class Kind { kRequirementChanged, kTestsUnchanged, kUpstreamChanged };
  Kind kind = Kind::kRequirementChanged;
  std::vector<std::string> ids;  // activities, or for kUpstreamChanged the changed items

  bool operator==(const SuspectReason&) const = default;
};

inline constexpr util::NameEntry<SuspectReason::Kind> kSuspectReasonNames[] = {
    {"requirement_changed", SuspectReason::Kind::kRequirementChanged},
    {"tests_unchanged", SuspectReason::Kind::kTestsUnchanged},
    {"upstream_changed", SuspectReason::Kind::kUpstreamChanged}};
static_assert(util::names_every_member(kSuspectReasonNames, 3));

/// The kind's name in kSuspectReasonNames.
std::string_view suspect_reason_name(SuspectReason::Kind kind);

struct RequirementVerification {
  ClosureStatus status = ClosureStatus::kGap;
  std::vector<std::pair<std::string, ActivityState>> activities;  // file order
  std::vector<ActivityStatus> activity_states;                    // the same, as objects
  std::vector<SuspectReason> suspect_reasons;  // at most one per kind, in kind order

  bool operator==(const RequirementVerification&) const = default;
};

enum class SatisfactionStatus { kSatisfied, kUnsatisfied };

/// {"state": …} plus "status" (text or null) for a manual state.
void write_json(util::JsonWriter& out, const ActivityState& state);
/// {"id": …, "state": …[, "status": …]}.
void write_json(util::JsonWriter& out, const ActivityStatus& status);
/// {"reason": …, "activities"|"items": […]}.
void write_json(util::JsonWriter& out, const SuspectReason& reason);
/// {"status", "activities" (pairs), "activity_states", "suspect_reasons" (left out when empty)}.
void write_json(util::JsonWriter& out, const RequirementVerification& verification);

}  // namespace vell::analysis
