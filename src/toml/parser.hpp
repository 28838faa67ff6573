#pragma once
// The TOML 1.0 parser: validates the whole document and builds the spanned tree.

#include <cstddef>
#include <string_view>

#include "toml/error.hpp"
#include "toml/value.hpp"
#include "util/expected.hpp"

namespace vell::toml {

/// Arrays and inline tables nested deeper than this are a syntax error.
inline constexpr std::size_t kMaxNesting = 128;
/// Tables nested by the keys of headers and dotted keys deeper than this are a syntax error:
/// like brackets, they would otherwise let a small file exhaust the stack of every recursive pass.
inline constexpr std::size_t kMaxKeyNesting = 128;

/// Parses a whole document. A syntax error carries its span and a copy of `text`; in a
/// document that holds git's conflict markers, its message says so.
util::Expected<Document, Error> parse(std::string_view text);

}  // namespace vell::toml
