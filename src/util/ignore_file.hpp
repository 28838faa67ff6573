#pragma once
// The patterns of one ignore file (or one set of override globs), matched relative to the
// directory the file applies to.

#include <string_view>
#include <vector>

#include "util/ignore_pattern.hpp"

namespace vell::util {

/// What a set of patterns says about a path: the last pattern that matches decides.
enum class IgnoreMatch {
  kNone,       // no pattern matches
  kIgnore,     // the deciding pattern ignores the path
  kWhitelist,  // the deciding pattern starts with "!" and re-includes it
};

class IgnoreFile {
 public:
  /// The patterns of an ignore file's text. Lines that git could never match (an unclosed
  /// bracket class) are dropped, as git drops them in effect; a leading byte-order mark and
  /// "\r" line endings are ignored. With `ignore_case` the patterns match as git's do under
  /// core.ignorecase.
  static IgnoreFile parse(std::string_view text, bool ignore_case = false);

  /// Appends one pattern, e.g. an override glob.
  void add(IgnorePattern pattern) { patterns_.push_back(std::move(pattern)); }

  /// The decision for `path` (relative, "/"-separated) of the last pattern that matches it.
  IgnoreMatch match(std::string_view path, bool is_dir) const;

  bool empty() const { return patterns_.empty(); }

 private:
  std::vector<IgnorePattern> patterns_;
};

}  // namespace vell::util
