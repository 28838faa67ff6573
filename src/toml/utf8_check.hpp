#pragma once
// Strict UTF-8 validation of a whole document before parsing, so the lexers
// can copy non-ASCII bytes without looking at them.

#include <optional>
#include <string_view>

#include "toml/span.hpp"

namespace vell::toml::detail {

/// The bytes of the first ill-formed sequence (overlong forms, surrogates and
/// values past U+10FFFF included), or nothing when `text` is valid UTF-8.
std::optional<Span> first_invalid_utf8(std::string_view text);

}  // namespace vell::toml::detail
