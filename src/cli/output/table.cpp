#include "cli/output/table.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <numeric>

#include "util/utf8.hpp"

namespace vell::cli {
namespace {

constexpr std::size_t kPadding = 2;         // one space each side
constexpr std::size_t kMinColumnWidth = 8;  // narrower columns are not worth wrapping into

std::size_t char_width(char32_t code_point) {
  int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code_point));
  return width < 0 ? 0 : static_cast<std::size_t>(width);
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (const util::CodePoint& cp : util::CodePoints(text)) width += char_width(cp.value);
  return width;
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  if (width == 0) width = 1;
  std::string line;
  std::size_t line_width = 0;
  std::string word;
  std::size_t word_width = 0;
  auto flush_line = [&] {
    lines.push_back(line);
    line.clear();
    line_width = 0;
  };
  auto place_word = [&] {
    if (word.empty()) return;
    if (line_width > 0 && line_width + 1 + word_width > width) flush_line();
    if (line_width > 0) {
      line += ' ';
      ++line_width;
    }
    // A word longer than the column is cut at character boundaries.
    for (const util::CodePoint& cp : util::CodePoints(word)) {
      std::size_t w = char_width(cp.value);
      if (line_width > 0 && line_width + w > width) flush_line();
      line.append(word, cp.offset, cp.length);
      line_width += w;
    }
    word.clear();
    word_width = 0;
  };
  for (const util::CodePoint& cp : util::CodePoints(text)) {
    if (cp.value == U' ') {
      place_word();
    } else if (cp.value == U'\n') {
      place_word();
      flush_line();
    } else {
      word.append(text.substr(cp.offset, cp.length));
      word_width += char_width(cp.value);
    }
  }
  place_word();
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> TextTable::render(bool styled,
                                           std::optional<std::size_t> max_width) const {
  std::size_t columns = header_.size();
  for (const auto& row : rows_) columns = std::max(columns, row.size());
  std::vector<std::size_t> widths(columns, 0);
  auto measure = [&widths](const std::vector<TableCell>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      for (const std::string& part : wrap_text(row[i].text, SIZE_MAX)) {
        widths[i] = std::max(widths[i], display_width(part));
      }
    }
  };
  measure(header_);
  for (const auto& row : rows_) measure(row);

  if (max_width) {
    // Shrink the widest column one step at a time until the table fits or nothing can shrink.
    auto total = [&] {
      return std::accumulate(widths.begin(), widths.end(), std::size_t{0}) + kPadding * columns;
    };
    while (total() > *max_width) {
      auto widest = std::max_element(widths.begin(), widths.end());
      if (widest == widths.end() || *widest <= kMinColumnWidth) break;
      --*widest;
    }
  }

  std::vector<std::string> lines;
  auto render_row = [&](const std::vector<TableCell>& row) {
    std::vector<std::vector<std::string>> parts(columns);
    std::size_t height = 1;
    for (std::size_t i = 0; i < columns; ++i) {
      parts[i] = i < row.size() ? wrap_text(row[i].text, widths[i]) : std::vector<std::string>{""};
      height = std::max(height, parts[i].size());
    }
    for (std::size_t line_index = 0; line_index < height; ++line_index) {
      std::string line;
      std::size_t pending_spaces = 0;  // padding is written only when something follows it
      for (std::size_t i = 0; i < columns; ++i) {
        std::string_view part = line_index < parts[i].size()
                                    ? std::string_view(parts[i][line_index])
                                    : std::string_view();
        pending_spaces += 1;
        if (!part.empty()) {
          line.append(pending_spaces, ' ');
          line += paint(part, i < row.size() ? row[i].style : Style{}, styled);
          pending_spaces = 0;
        }
        pending_spaces += widths[i] - std::min(widths[i], display_width(part)) + 1;
      }
      lines.push_back(std::move(line));
    }
  };
  render_row(header_);
  for (const auto& row : rows_) render_row(row);
  return lines;
}

}  // namespace vell::cli
