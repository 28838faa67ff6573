#pragma once
// The record of one need file: what a stakeholder needs, in their own terms, before it is
// refined into requirements. Its content hash lets everything derived from it notice a change
// of wording.

#include <optional>
#include <string>
#include <vector>

#include "core/model/ids.hpp"
#include "core/model/stored_hash_check.hpp"
#include "toml/compact_text.hpp"
#include "toml/record.hpp"
#include "util/date.hpp"

namespace vell::model {

/// How the need is judged met, who validated it and when. A group with no values is still
/// present: it is written back as a bare `[acceptance]` header.
struct Acceptance {
  toml::OptionalCompactText criteria;
  toml::OptionalCompactText validated_by;
  std::optional<util::Date> validated_at;

  bool operator==(const Acceptance&) const = default;
};

struct Need {
  NeedId id;
  toml::CompactText title;
  toml::CompactText state;
  toml::OptionalCompactText priority;
  std::vector<StakeholderId> stakeholders;
  std::vector<std::string> keywords;
  toml::CompactText statement;
  toml::OptionalCompactText rationale;
  toml::OptionalCompactText content_hash;  // as stored, never recomputed on reading
  StoredHashCheck stored_hash_check;
  std::optional<Acceptance> acceptance;

  /// "v1:" and the SHA-256 of the identifier, the statement and the stakeholders in order.
  std::string compute_content_hash() const;

  bool operator==(const Need&) const = default;
};

/// The record description of `Acceptance`, for the record codec.
const toml::RecordDescription<Acceptance>& describe(toml::Tag<Acceptance>);
/// The record description of `Need`, for the record codec.
const toml::RecordDescription<Need>& describe(toml::Tag<Need>);

}  // namespace vell::model
