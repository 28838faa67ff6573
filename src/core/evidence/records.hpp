#pragma once
// The records of the evidence file: the latest result of each verification activity and the
// latest review of each requirement, with their file and JSON forms.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ids.hpp"
#include "toml/record.hpp"
#include "util/json_value.hpp"
#include "util/json_writer.hpp"

namespace vell::evidence {

enum class Outcome { kPassed, kFailed };

/// Identifier text (requirements and needs alike) to content hash, in identifier order.
using UpstreamMap = std::map<std::string, std::string>;

struct ActivityEvidence {
  std::string id;
  model::RequirementId requirement;
  std::string requirement_hash;
  Outcome outcome = Outcome::kPassed;
  std::vector<std::string> tests;  // "path::name"
  std::optional<std::string> commit;
  std::optional<std::string> tests_hash;
  bool unchanged_tests = false;
  UpstreamMap upstream;

  bool operator==(const ActivityEvidence&) const = default;
};

struct Review {
  model::RequirementId requirement;
  std::string requirement_hash;
  UpstreamMap upstream;
  std::string date;  // "YYYY-MM-DD" as the caller formats it
  std::optional<std::string> commit;
  std::optional<std::string> note;

  bool operator==(const Review&) const = default;
};

/// The root of the file, only used on the way to and from disk.
struct EvidenceFile {
  std::uint32_t schema_version = 0;
  std::optional<std::string> written_by;
  std::vector<ActivityEvidence> activity;
  std::vector<Review> review;
};

const toml::RecordDescription<ActivityEvidence>& describe(toml::Tag<ActivityEvidence>);
const toml::RecordDescription<Review>& describe(toml::Tag<Review>);
const toml::RecordDescription<EvidenceFile>& describe(toml::Tag<EvidenceFile>);

/// "passed" or "failed".
std::string outcome_text(Outcome outcome);

/// Writes the record as a JSON object ("commit" null when absent; "tests_hash", a false
/// "unchanged_tests" and an empty "upstream" left out).
void write_json(util::JsonWriter& out, const ActivityEvidence& record);
/// Writes the review as a JSON object ("commit" null when absent; "note" and an empty
/// "upstream" left out).
void write_json(util::JsonWriter& out, const Review& review);
/// The record's JSON form as a generic value.
util::JsonValue to_json_value(const ActivityEvidence& record);

}  // namespace vell::evidence
