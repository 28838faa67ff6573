#pragma once
// The error of the TOML layer: syntax errors of the parser and failures of the
// record reader share it, so both render the same way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toml/span.hpp"

namespace vell::toml {

/// Line and column of a byte offset, both from 1; the column counts characters.
struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

/// Where `offset` lies in `text`. An offset at or past the end of a non-empty text
/// lies on the line of the last byte, one column further per byte beyond it.
Position locate(std::string_view text, std::size_t offset);

struct Error {
  std::string message;                // lower case, no trailing period
  std::vector<std::string> key_path;  // outermost first
  std::optional<Span> span;
  std::optional<std::string> source;  // the whole document text

  /// An error with a message only.
  static Error at(std::string message);
  /// An error at `span` of `source`.
  static Error at(std::string message, Span span, std::string_view source);

  /// The full text: a caret excerpt of the source, or the message and key path.
  std::string render() const;
};

}  // namespace vell::toml
