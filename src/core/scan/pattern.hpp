#pragma once
// A fixed pattern of the scanner, compiled once when its holder is built and only read after.

#include <optional>
#include <string_view>

#include "util/regex.hpp"

namespace vell::scan {

class Pattern {
 public:
  /// Compiles `text`. The scanner's patterns are constants of the program, so a text that
  /// does not compile is a defect; such a pattern then matches nothing rather than aborting.
  explicit Pattern(std::string_view text);

  /// The first match in `subject`, or nothing. A match that runs out of the engine's
  /// backtracking budget counts as no match: a pathological line is simply not recognised.
  std::optional<util::Captures> search(std::string_view subject) const;
  /// Whether the pattern matches anywhere in `subject`, with the same budget rule.
  bool matches(std::string_view subject) const;

 private:
  std::optional<util::Regex> regex_;
};

/// The text of the first capture group among [first, last] that took part in `captures`.
std::optional<std::string_view> first_group(const util::Captures& captures, std::size_t first,
                                            std::size_t last);

}  // namespace vell::scan
