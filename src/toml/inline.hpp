#pragma once
// The inline forms of TOML values: string styles, key quoting, float and
// date-time texts, arrays and inline tables.

#include <string>
#include <string_view>

#include "toml/free_value.hpp"
#include "toml/value.hpp"
#include "toml/write_node.hpp"

namespace vell::toml {

/// Array layout: pretty spreads arrays of two or more elements over lines.
enum class Mode { kPretty, kPlain };

/// A string in the first fitting of the five styles, with its delimiters.
std::string quote_string(std::string_view text);

/// A single-line basic string with its double quotes, every control character escaped.
std::string basic_string(std::string_view text);

/// A key as written: bare when it can be, else quoted.
std::string key_text(std::string_view key);

/// A date-time in TOML notation, e.g. "2024-01-15T10:00:00.5Z".
std::string date_time_text(const DateTime& value);

/// A value of a write tree in inline form.
std::string render_inline(const WriteNode& node, Mode mode);

/// A free value in the inline form of plain mode: the text content hashes take.
std::string render_inline(const FreeValue& value);

}  // namespace vell::toml
