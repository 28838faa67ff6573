#pragma once
// The verification plan of a requirement: method, level and phase (the only parts that enter
// the content hash), owner, success criteria and the planned activities. An activity's `id` is
// the key under which evidence is recorded; nothing checks its form or uniqueness on reading.

#include <optional>
#include <string>
#include <vector>

#include "toml/boxed.hpp"
#include "toml/compact_list.hpp"
#include "toml/compact_text.hpp"
#include "toml/inline.hpp"
#include "toml/record.hpp"
#include "util/date.hpp"
#include "util/json_writer.hpp"

namespace vell::model {

// Texts are compact, as in the requirement that holds the activities.
struct VerificationActivity {
  toml::CompactText id;
  toml::CompactText name;
  toml::OptionalCompactText procedure;
  toml::OptionalCompactText expected_result;
  toml::OptionalCompactText status;
  std::optional<util::Date> executed_at;
  toml::CompactList<toml::CompactText> evidence;

  bool operator==(const VerificationActivity&) const = default;
};

struct Verification {
  toml::CompactText method;
  toml::CompactText level;
  toml::CompactText phase;
  toml::OptionalCompactText owner;
  toml::OptionalCompactText success_criteria;
  toml::CompactList<VerificationActivity> activities;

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
