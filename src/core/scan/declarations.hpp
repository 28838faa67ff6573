#pragma once
// Recognition of test declarations in any language by a fixed list of line patterns.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell::scan {

/// What a declaration line names.
struct Declaration {
  std::string name;
  std::vector<std::string> aliases;  // always empty from declaration(); filled by attachment
  std::optional<std::string> suite;
  bool group = false;  // a describe, context or suite block

  bool operator==(const Declaration&) const = default;
};

/// How a declaration pattern's match becomes a Declaration.
enum class Shape {
  kPlain,   // the first capture group that took part is the name
  kGroup,   // as kPlain, and the declaration opens a group of tests
  kSuite,   // group 1 the suite, group 2 the name
  kMethod,  // group 2 the name; rejected when it, or the first word of group 1, is a keyword
};

/// The declaration on `line` (trimmed first), from the first pattern that yields one.
std::optional<Declaration> declaration(std::string_view line);

}  // namespace vell::scan
