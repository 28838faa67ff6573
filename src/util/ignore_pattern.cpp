/*
 * Turns a gitignore line into a compiled glob plus flags and tests paths against it.
 * `ignore_line_pattern` cleans the raw line, `parse` strips the markers around the glob, and
 * `matches` uses the flags to choose what the glob sees.
 */
#include "util/ignore_pattern.hpp"

#include <optional>

namespace vell::util {

Expected<IgnorePattern, std::string> IgnorePattern::parse(std::string_view line, bool ignore_case) {
  IgnorePattern pattern;
  if (line.starts_with('!')) {
    pattern.negated_ = true;
    line.remove_prefix(1);
  }
  if (line.ends_with('/')) {
    pattern.dir_only_ = true;
    line.remove_suffix(1);
  }
  // Tested after the trailing "/" is gone but before a leading one is: "build/" matches at any
  // depth, "/build" just at the base.
  pattern.basename_only_ = line.find('/') == std::string_view::npos;
  if (line.starts_with('/')) line.remove_prefix(1);
  auto glob = Wildmatch::compile(line, ignore_case);
  if (!glob) return unexpected(std::move(glob).error());
  pattern.glob_ = std::move(glob).value();
  return pattern;
}

bool IgnorePattern::matches(std::string_view path, bool is_dir) const {
  if (dir_only_ && !is_dir) return false;
  if (basename_only_) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  }
  return glob_.matches(path);
}

std::optional<std::string_view> ignore_line_pattern(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  if (line.empty() || line.starts_with('#')) return std::nullopt;
  // Trailing spaces go unless the first of them is escaped.
  std::optional<std::size_t> space_run;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!space_run) space_run = i;
      continue;
    }
    // A backslash at the very end escapes nothing, and git then trims nothing either.
    if (line[i] == '\\' && ++i >= line.size()) return line;
    // Any other character, escaped or not, ends the run, so inner spaces survive.
    space_run.reset();
  }
  if (space_run) line = line.substr(0, *space_run);
  // A line of nothing but spaces ends up here.
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace vell::util
