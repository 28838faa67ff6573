/*
 * Names the verification states and writes the records that hold them as JSON. The keys of an
 * activity state come from one helper that writes into an open object, so a state can stand alone
 * or lie flat beside an activity id.
 */
#include "core/analysis/verification_records.hpp"

namespace vell::analysis {

std::string_view closure_status_json(ClosureStatus status) {
  return util::name_of(kClosureStatusJsonNames, status);
}

// Reads a different table from the JSON form, so the two spellings of a status may differ; the
// writers here use the JSON one.
std::string_view closure_status_name(ClosureStatus status) {
  return util::name_of(kClosureStatusNames, status);
}

std::string_view activity_state_name(ActivityState::Kind kind) {
  return util::name_of(kActivityStateNames, kind);
}

std::string_view suspect_reason_name(SuspectReason::Kind kind) {
  return util::name_of(kSuspectReasonNames, kind);
}

namespace {

// The keys of a state inside an object that is already open.
void write_state_keys(util::JsonWriter& out, const ActivityState& state) {
  out.entry("state", activity_state_name(state.kind));
  // Only a manual state has a "status" key, and it is null when no status is set.
  if (state.kind != ActivityState::Kind::kManual) return;
  out.key("status");
  if (state.status) {
    out.string(*state.status);
  } else {
    out.null();
  }
}

}  // namespace

void write_json(util::JsonWriter& out, const ActivityState& state) {
  out.begin_object();
  write_state_keys(out, state);
  out.end_object();
}

void write_json(util::JsonWriter& out, const ActivityStatus& status) {
  out.begin_object();
  out.entry("id", status.id);
  write_state_keys(out, status.state);
  out.end_object();
}

void write_json(util::JsonWriter& out, const SuspectReason& reason) {
  out.begin_object();
  out.entry("reason", suspect_reason_name(reason.kind));
  // The key depends on the reason: ids of an upstream change go under "items", those of the other
  // kinds under "activities".
  out.key(reason.kind == SuspectReason::Kind::kUpstreamChanged ? "items" : "activities");
  out.begin_array();
  for (const std::string& id : reason.ids) out.string(id);
  out.end_array();
  out.end_object();
}

void write_json(util::JsonWriter& out, const RequirementVerification& verification) {
  out.begin_object();
  out.entry("status", closure_status_json(verification.status));
  out.key("activities");
  out.begin_array();
  // Each entry is a pair: activity "T1" gives ["T1", {"state": …}] here, but {"id": "T1", "state":
  // …} under "activity_states".
  for (const auto& [id, state] : verification.activities) {
    out.begin_array();
    out.string(id);
    write_json(out, state);
    out.end_array();
  }
  out.end_array();
  out.key("activity_states");
  out.begin_array();
  for (const ActivityStatus& status : verification.activity_states) write_json(out, status);
  out.end_array();
  // Unlike the two lists above, this key is left out when empty, so a reader must accept its
  // absence.
  if (!verification.suspect_reasons.empty()) {
    out.key("suspect_reasons");
    out.begin_array();
    for (const SuspectReason& reason : verification.suspect_reasons) write_json(out, reason);
    out.end_array();
  }
  out.end_object();
}

}  // namespace vell::analysis
