#pragma once
// Text forms of a double, all built from the shortest digits that read back to
// the same value, laid out by hand so that no form depends on printf rounding.

#include <optional>
#include <string>

namespace vell::util {

// TOML inline form: never an exponent, ".0" on whole values, "inf", "-inf", "nan".
std::string float_to_toml(double value);

// Form used to describe a found float in reader messages: as TOML but NaN is "NaN".
std::string float_to_description(double value);

// Shortest exact decimal without exponent or ".0" ("5", "0.25", "-0"); "NaN", "inf", "-inf".
std::string float_to_plain_decimal(double value);

// JSON number text, or nullopt for a non-finite value (the caller writes null).
std::optional<std::string> float_to_json(double value);

}  // namespace vell::util
