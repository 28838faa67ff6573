#include "util/managed_block.hpp"

namespace vell::util {

std::string managed_block_text(std::string_view begin, std::string_view end,
                               std::string_view body) {
  std::string block;
  block.reserve(begin.size() + body.size() + end.size() + 3);
  block.append(begin).append("\n").append(body).append("\n").append(end).append("\n");
  return block;
}

std::string splice_managed(std::string_view text, std::string_view begin, std::string_view end,
                           std::string_view body) {
  const std::string block = managed_block_text(begin, end, body);
  const std::size_t end_at = text.find(end);
  // The begin marker nearest to the first end marker opens the block: taking an earlier, stray
  // begin marker would swallow the user's lines between it and the real block.
  const std::size_t begin_at = end_at == std::string_view::npos || end_at == 0
                                   ? std::string_view::npos
                                   : text.rfind(begin, end_at - 1);
  if (begin_at != std::string_view::npos) {
    const std::size_t newline = text.find('\n', end_at);
    const std::size_t stretch_end = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string result;
    result.reserve(text.size() + block.size());
    result.append(text.substr(0, begin_at)).append(block).append(text.substr(stretch_end));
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
