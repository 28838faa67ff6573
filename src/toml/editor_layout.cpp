/*
 * Finds line boundaries by scanning the text for '\n' and keeps no state between calls. The
 * predicates take the offset of a line's first byte, which editor_line_begin supplies.
 * editor_before_header_notes combines them, stepping upwards line by line to find where new lines
 * can go.
 */
#include "toml/editor_layout.hpp"

#include <algorithm>

namespace vell::toml {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

// First byte of the line before the one starting at `begin` (begin > 0).
std::size_t previous_line_begin(std::string_view text, std::size_t begin) {
  return editor_line_begin(text, begin - 1);
}

}  // namespace

std::string_view editor_line_ending(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
    return "\r\n";
  }
  return "\n";
}

std::size_t editor_content_start(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

std::size_t editor_line_begin(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  if (offset == 0) return 0;
  // The search starts one byte back, so a '\n' belongs to the line it ends: in "a\nb", offset 1
  // gives 0 and offset 2 gives 2.
  const std::size_t newline = text.rfind('\n', offset - 1);
  return newline == std::string_view::npos ? 0 : newline + 1;
}

bool editor_line_is_blank(std::string_view text, std::size_t begin) {
  std::size_t i = begin;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i == text.size()) return true;
  if (text[i] == '\r') ++i;
  return i < text.size() && text[i] == '\n';
}

bool editor_line_is_comment(std::string_view text, std::size_t begin,
                            const std::vector<Span>& comments) {
  std::size_t i = begin;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i == text.size() || text[i] != '#') return false;
  // A '#' can also open a line inside a multi-line string, so it must match a parsed comment's
  // start. The binary search needs `comments` sorted by begin.
  const auto found =
      std::lower_bound(comments.begin(), comments.end(), i,
                       [](const Span& span, std::size_t offset) { return span.begin < offset; });
  return found != comments.end() && found->begin == i;
}

bool editor_lacks_final_newline(std::string_view text) {
  return !text.empty() && text.back() != '\n';
}

std::size_t editor_before_header_notes(std::string_view text, std::size_t at, std::size_t floor,
                                       const std::vector<Span>& comments) {
  if (at >= text.size()) return at;
  while (at > floor) {
    // The clamp matters when `floor` lies inside the first line, as it does after a byte order
    // mark.
    const std::size_t line = std::max(previous_line_begin(text, at), floor);
    if (!editor_line_is_comment(text, line, comments)) break;
    at = line;
  }
  // Blank lines come second, so a comment above a blank line stays put. In "a = 1\n\n# n\n[t]\n"
  // with floor 0, `at` goes from 11 to 7, then to 6.
  while (at > floor) {
    const std::size_t line = std::max(previous_line_begin(text, at), floor);
    if (!editor_line_is_blank(text, line)) break;
    at = line;
  }
  return at;
}

}  // namespace vell::toml
