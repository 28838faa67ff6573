#include "util/managed_block.hpp"

namespace vell::util {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The line starting at `at` without its line feed, and without the carriage return before it.
std::string_view line_at(std::string_view text, std::size_t at) {
  const std::size_t newline = text.find('\n', at);
  std::string_view line = text.substr(at, newline == kNone ? kNone : newline - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The offset of the first line at or after `from` that is the marker alone.
std::size_t find_marker_line(std::string_view text, std::string_view marker, std::size_t from) {
  for (std::size_t hit = text.find(marker, from); hit != kNone; hit = text.find(marker, hit + 1)) {
    if ((hit == 0 || text[hit - 1] == '\n') && line_at(text, hit) == marker) return hit;
  }
  return kNone;
}

}  // namespace

std::string managed_block_text(std::string_view begin, std::string_view end,
                               std::string_view body) {
  std::string block;
  block.reserve(begin.size() + body.size() + end.size() + 3);
  block.append(begin).append("\n").append(body).append("\n").append(end).append("\n");
  return block;
}

bool has_marker_line(std::string_view text, std::string_view marker) {
  return find_marker_line(text, marker, 0) != kNone;
}

std::optional<ManagedStretch> find_managed(std::string_view text, std::string_view begin,
                                           std::string_view end) {
  const std::size_t end_at = find_marker_line(text, end, 0);
  if (end_at == kNone) return std::nullopt;
  // The begin marker line nearest to the first end marker line opens the block: taking an
  // earlier, stray begin marker would swallow the user's lines between it and the real block.
  std::size_t begin_at = kNone;
  for (std::size_t at = find_marker_line(text, begin, 0); at != kNone && at < end_at;
       at = find_marker_line(text, begin, at + begin.size())) {
    begin_at = at;
  }
  if (begin_at == kNone) return std::nullopt;
  const std::size_t newline = text.find('\n', end_at);
  return ManagedStretch{begin_at, newline == kNone ? text.size() : newline + 1};
}

std::string splice_managed(std::string_view text, std::string_view begin, std::string_view end,
                           std::string_view body) {
  const std::string block = managed_block_text(begin, end, body);
  if (const auto stretch = find_managed(text, begin, end)) {
    std::string result;
    result.reserve(text.size() + block.size());
    result.append(text.substr(0, stretch->begin)).append(block).append(text.substr(stretch->end));
    return result;
  }
  std::string_view trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.remove_suffix(1);
  if (trimmed.empty()) return block;
  std::string result(trimmed);
  result.append("\n\n").append(block);
  return result;
}

}  // namespace vell::util
