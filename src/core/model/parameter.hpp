#pragma once
// One named parameter of a requirement: operator and value are free, unit and tolerance
// optional. All five values enter the requirement's content hash through the texts below.

#include <optional>
#include <string>

#include "toml/compact_text.hpp"
#include "toml/free_value.hpp"
#include "toml/record.hpp"

namespace vell::model {

struct Parameter {
  toml::CompactText name;
  toml::CompactText op;  // the `operator` key
  toml::FreeValue value;
  toml::OptionalCompactText unit;
  std::optional<double> tolerance;

  /// Field-wise equality in which a NaN tolerance equals a NaN tolerance, as values read back.
  bool operator==(const Parameter& other) const;
};

/// The record description of `Parameter`, for the record codec.
const toml::RecordDescription<Parameter>& describe(toml::Tag<Parameter>);

/// The value in the one-line inline TOML form: what is hashed and what reports print.
std::string value_text(const Parameter& parameter);

/// The tolerance as hashed: shortest exact decimal, no exponent, no ".0"; empty when absent.
std::string tolerance_text(const Parameter& parameter);

}  // namespace vell::model
