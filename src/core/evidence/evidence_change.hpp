#pragma once
// One change that recording test runs made to the evidence, for the verify report.

#include <string>
#include <variant>

#include "core/evidence/records.hpp"
#include "util/json_writer.hpp"

namespace vell::evidence {

/// A record for an activity that had none.
struct Added {
  ActivityEvidence record;
  bool operator==(const Added&) const = default;
};
/// A record replaced by a differing one.
struct Updated {
  ActivityEvidence before;
  ActivityEvidence after;
  bool operator==(const Updated&) const = default;
};
/// The record of an activity that no requirement defines any more.
struct Removed {
  ActivityEvidence record;
  bool operator==(const Removed&) const = default;
};

using EvidenceChange = std::variant<Added, Updated, Removed>;

/// The activity a change concerns (of `after` for an update).
const std::string& change_activity(const EvidenceChange& change);

/// {"kind": "added" | "removed", the record's keys...} or {"kind": "updated", "before",
/// "after"}.
void write_json(util::JsonWriter& out, const EvidenceChange& change);

}  // namespace vell::evidence
