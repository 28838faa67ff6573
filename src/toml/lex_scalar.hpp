#pragma once
// Numbers and date-times: integers kept as written, floats converted, the four
// date-time forms validated against the calendar.

#include "toml/cursor.hpp"
#include "toml/value.hpp"

namespace vell::toml::detail {

/// Reads an integer, float or date-time starting at the cursor.
bool lex_scalar(Cursor& cursor, Value::Data& out);

}  // namespace vell::toml::detail
