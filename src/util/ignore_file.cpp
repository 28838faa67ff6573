/*
 * Keeps an ignore file's patterns in file order and searches them backwards, so the first hit
 * decides: after "*.log", a later "!keep.log" re-includes keep.log.
 */
#include "util/ignore_file.hpp"

#include "util/utf8.hpp"

namespace vell::util {

IgnoreFile IgnoreFile::parse(std::string_view text, bool ignore_case) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first line's pattern.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  IgnoreFile file;
  for (std::string_view line : split_lines(text)) {
    auto pattern_text = ignore_line_pattern(line);
    if (!pattern_text) continue;
    if (auto pattern = IgnorePattern::parse(*pattern_text, ignore_case))
      file.add(std::move(pattern).value());
  }
  return file;
}

IgnoreMatch IgnoreFile::match(std::string_view path, bool is_dir) const {
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->matches(path, is_dir)) {
      return it->negated() ? IgnoreMatch::kWhitelist : IgnoreMatch::kIgnore;
    }
  }
  return IgnoreMatch::kNone;
}

}  // namespace vell::util
