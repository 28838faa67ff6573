#pragma once
// One pattern in gitignore syntax, with git's meaning: "!" re-includes, a trailing "/"
// matches directories only, a pattern with a "/" at its start or in its middle is matched
// against the path relative to its base directory and any other against the last component
// alone; "*", "?" and bracket classes never match "/", while "**" as a whole component
// matches any number of directories. A backslash makes the next character literal.

#include <optional>
#include <string>
#include <string_view>

#include "util/expected.hpp"
#include "util/wildmatch.hpp"

namespace vell::util {

class IgnorePattern {
 public:
  /// Parses one line of an ignore file or one override glob. Comments and blank lines are
  /// not patterns: the caller skips them (see ignore_line_pattern). An unclosed or unknown
  /// bracket class is refused with a description of the fault. With `ignore_case` the pattern
  /// matches as git's do under core.ignorecase (Wildmatch::compile).
  static Expected<IgnorePattern, std::string> parse(std::string_view line,
                                                    bool ignore_case = false);

  /// Whether the pattern matches `path`, relative to the pattern's base directory, with "/"
  /// between components and no leading or trailing "/"; `is_dir` tells a directory apart.
  bool matches(std::string_view path, bool is_dir) const;

  /// The pattern started with "!": a match re-includes instead of ignoring.
  bool negated() const { return negated_; }

 private:
  Wildmatch glob_;
  bool negated_ = false;
  bool dir_only_ = false;
  bool basename_only_ = false;  // no "/" apart from a trailing one
};

/// The pattern text of one line of an ignore file, or nothing when the line is blank or a
/// comment. A NUL byte ends the line, as it does for git, which reads each line as a C
/// string; unescaped trailing spaces are dropped.
std::optional<std::string_view> ignore_line_pattern(std::string_view line);

}  // namespace vell::util
