#pragma once
// Byte ranges into the source text of a TOML document.

#include <cstddef>

namespace vell::toml {

/// A half-open byte range [begin, end) into the parsed text.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;

  /// Number of bytes covered.
  std::size_t size() const { return end - begin; }
  /// True when the range covers no byte.
  bool empty() const { return end == begin; }
  friend bool operator==(const Span&, const Span&) = default;
};

}  // namespace vell::toml
