#pragma once
// The record of one requirement file: the whole TOML document is the record. Reading checks only
// the shape of the document; vocabularies, references and the stored hash are judged by lint.

#include <optional>
#include <string>

#include "core/model/allocation.hpp"
#include "core/model/approval.hpp"
#include "core/model/ids.hpp"
#include "core/model/parameter.hpp"
#include "core/model/risk.hpp"
#include "core/model/stored_hash_check.hpp"
#include "core/model/traceability.hpp"
#include "core/model/validation_spec.hpp"
#include "core/model/verification.hpp"
#include "toml/boxed.hpp"
#include "toml/compact_list.hpp"
#include "toml/compact_table.hpp"
#include "toml/compact_text.hpp"
#include "toml/free_value.hpp"
#include "toml/record.hpp"

namespace vell::model {

struct Requirement {
  RequirementId id;
  // Texts are compact (one word each, one allocation when long), as a set holds every record.
  toml::CompactText title;
  toml::CompactText category;
  toml::CompactText type;
  toml::CompactText state;
  toml::CompactText priority;
  toml::OptionalCompactText criticality;
  toml::OptionalCompactText maturity;
  bool tbd = false;
  bool tbr = false;
  StoredHashCheck stored_hash_check;  // fills what would be padding before the keywords
  toml::CompactList<toml::CompactText> keywords;
  toml::CompactText statement;
  toml::OptionalCompactText rationale;
  toml::CompactList<toml::CompactText> assumptions;
  toml::OptionalCompactText notes;
  toml::OptionalCompactText content_hash;  // as stored in the file, never recomputed on reading
  Traceability trace;
  Verification verification;
  // The rarely present groups are kept out of line, so a record without them stays small.
  toml::Boxed<Approval> approval;
  toml::CompactList<Parameter> parameters;
  toml::Boxed<ValidationSpec> validation;
  toml::Boxed<Risk> risk;
  toml::Boxed<Allocation> allocation;
  toml::CompactFreeTable custom;  // free values, keys in bytewise order at every level

  /// "v1:" and the SHA-256 of the semantic fields; the stored `content_hash` does not enter it.
  std::string compute_content_hash() const;

  /// An independent deep copy (every value is owned, so this is a plain copy).
  Requirement clone() const { return *this; }

  bool operator==(const Requirement&) const = default;
};

/// The record description of `Requirement`, for the record codec.
const toml::RecordDescription<Requirement>& describe(toml::Tag<Requirement>);

}  // namespace vell::model
