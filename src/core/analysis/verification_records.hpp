#pragma once
// The verdicts of verification status: per activity a state, per requirement a closure status
// with the reasons it is suspect, and their JSON forms.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json_writer.hpp"

namespace vell::analysis {

/// Declaration order is the order of maps keyed by status.
enum class ClosureStatus { kVerified, kSuspect, kFailed, kInProgress, kPlanned, kGap };

/// "verified", "suspect", "failed", "in_progress", "planned" or "gap".
std::string_view closure_status_json(ClosureStatus status);
/// "Verified", "Suspect", "Failed", "InProgress", "Planned" or "Gap".
std::string_view closure_status_name(ClosureStatus status);

struct ActivityState {
  enum class Kind { kPassed, kFailed, kSuspect, kNotRun, kManual };
  Kind kind = Kind::kNotRun;
  std::optional<std::string> status;  // only for kManual: the hand-written text, when not blank

  bool operator==(const ActivityState&) const = default;
};

/// "passed", "failed", "suspect", "not_run" or "manual".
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

/// "requirement_changed", "tests_unchanged" or "upstream_changed".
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
