/*
 * Tells the record codec how a parameter's keys map to its fields, compares parameters, and
 * renders value and tolerance as the texts the content hash takes in. A change in either text
 * would make hashes already stored in requirement files differ from newly computed ones.
 */
#include "core/model/parameter.hpp"

#include <cmath>

#include "toml/inline.hpp"
#include "util/float_text.hpp"

namespace vell::model {

bool Parameter::operator==(const Parameter& other) const {
  // NaN is unequal to itself under ==, so that case is spelled out. Two absent tolerances match,
  // while an absent one and 0.0 differ at has_value().
  const bool same_tolerance = tolerance.has_value() == other.tolerance.has_value() &&
                              (!tolerance || *tolerance == *other.tolerance ||
                               (std::isnan(*tolerance) && std::isnan(*other.tolerance)));
  return name == other.name && op == other.op && value == other.value && unit == other.unit &&
         same_tolerance;
}

const toml::RecordDescription<Parameter>& describe(toml::Tag<Parameter>) {
  static const auto description = toml::RecordBuilder<Parameter>("Parameter")
                                      .required("name", &Parameter::name, toml::text())
                                      .required("operator", &Parameter::op, toml::text())
                                      .required("value", &Parameter::value, toml::any_value())
                                      .optional("unit", &Parameter::unit, toml::text(),
                                                {.written = toml::Written::kPresentOrNull})
                                      .optional("tolerance", &Parameter::tolerance, toml::f64(),
                                                {.written = toml::Written::kPresentOrNull})
                                      .build();
  return description;
}

std::string value_text(const Parameter& parameter) { return toml::render_inline(parameter.value); }

// Absent gives "" and a tolerance of 0.0 gives "0", so the two hash differently.
std::string tolerance_text(const Parameter& parameter) {
  return parameter.tolerance ? util::float_to_plain_decimal(*parameter.tolerance) : std::string();
}

}  // namespace vell::model
