#pragma once
// The four TOML string syntaxes: decoding escapes, trimming the newline after
// opening triple quotes, line-ending backslashes and CRLF inside multi-line strings.

#include "toml/cursor.hpp"
#include "toml/value.hpp"

namespace vell::toml::detail {

/// Reads the string whose opening quote is at the cursor. Keys pass
/// `allow_multiline` false, which makes triple quotes an error.
bool lex_string(Cursor& cursor, String& out, bool allow_multiline);

}  // namespace vell::toml::detail
