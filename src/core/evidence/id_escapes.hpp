#pragma once
// The escapes a runner writes the non-ASCII characters of parameter ids with: pytest writes
// "façade" as fa\xe7ade unless told not to.

#include <optional>
#include <string>
#include <string_view>

namespace vell::evidence {

/// `text` with each \xNN, \uNNNN and \UNNNNNNNN escape of a character past ASCII replaced by
/// that character; nothing when it holds none. An escaped backslash stays as written, as do
/// the escapes of ASCII characters: a case name is compared as its source writes it, and
/// source and runner escape those alike.
std::optional<std::string> undo_non_ascii_escapes(std::string_view text);

}  // namespace vell::evidence
