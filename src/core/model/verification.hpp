#pragma once
// The verification plan of a requirement: method, level and phase (the only parts that enter
// the content hash), owner, success criteria and the planned activities. An activity's `id` is
// the key under which evidence is recorded; nothing checks its form or uniqueness on reading.

#include <optional>
#include <string>
#include <vector>

#include "toml/boxed.hpp"
#include "toml/compact_list.hpp"
#include "toml/inline.hpp"
#include "toml/record.hpp"
#include "util/date.hpp"
#include "util/json_writer.hpp"

namespace vell::model {

struct VerificationActivity {
  std::string id;
  std::string name;
  // Procedure and status are filled in by hand, usually later, so they are kept out of line.
  toml::Boxed<std::string> procedure;
  std::optional<std::string> expected_result;
  toml::Boxed<std::string> status;
  std::optional<util::Date> executed_at;
  toml::CompactList<std::string> evidence;

  bool operator==(const VerificationActivity&) const = default;
};

struct Verification {
  std::string method;
  std::string level;
  std::string phase;
  std::optional<std::string> owner;
  toml::Boxed<std::string> success_criteria;  // usually absent, so out of line
  std::vector<VerificationActivity> activities;

  bool operator==(const Verification&) const = default;
};

/// The record description of `VerificationActivity`, for the record codec.
const toml::RecordDescription<VerificationActivity>& describe(toml::Tag<VerificationActivity>);
/// The record description of `Verification`, for the record codec.
const toml::RecordDescription<Verification>& describe(toml::Tag<Verification>);

/// One activity alone as a TOML document: its keys as the root table, no header.
std::string write_activity_toml(const VerificationActivity& activity,
                                toml::Mode mode = toml::Mode::kPretty);

/// Writes one activity as a JSON object at the writer's current depth.
void write_json(util::JsonWriter& out, const VerificationActivity& activity);

}  // namespace vell::model
