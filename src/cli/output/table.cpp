#include "cli/output/table.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>

#include "util/parallel_for.hpp"
#include "util/utf8.hpp"

namespace vell::cli {
namespace {

constexpr std::size_t kPadding = 2;         // one space each side
constexpr std::size_t kMinColumnWidth = 8;  // narrower columns are not worth wrapping into
// Rows are laid out independently once the widths are known; a long findings table is the
// largest serial step of a whole-repository lint otherwise.
constexpr std::size_t kRowsPerThread = 2048;

std::size_t char_width(char32_t code_point) {
  int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code_point));
  return width < 0 ? 0 : static_cast<std::size_t>(width);
}

// One character of a text: its value, its bytes and its columns.
struct Step {
  char32_t value = 0;
  std::size_t length = 1;
  std::size_t width = 0;
};

Step step_at(std::string_view text, std::size_t offset) {
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (byte >= 0x20 && byte < 0x7f) return {byte, 1, 1};
  const util::CodePoint point = util::decode_code_point(text, offset);
  return {point.value, point.length, char_width(point.value)};
}

// Printable ASCII is one column a byte. Most cells hold nothing else, and a long lint table
// spends most of its time decoding code points and looking up their widths otherwise.
bool is_printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// One line of words with single spaces between them: wrapping it to any width its words fit in
// as they stand gives it back unchanged.
bool is_one_line(std::string_view text) {
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return false;
  // One pass: looking for the doubled space with find stops at every single one, and a long
  // message has thousands.
  char previous = 0;
  for (const char c : text) {
    if (c == '\n' || (c == ' ' && previous == ' ')) return false;
    previous = c;
  }
  return true;
}

// A text that wrapping leaves as it is at any width its characters fit in.
bool is_one_plain_line(std::string_view text) {
  return is_printable_ascii(text) && is_one_line(text);
}

}  // namespace

std::size_t display_width(std::string_view text) {
  if (is_printable_ascii(text)) return text.size();
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Step step = step_at(text, at);
    width += step.width;
    at += step.length;
  }
  return width;
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t width) {
  if (width == 0) width = 1;
  if (text.size() <= width && is_one_plain_line(text)) return {std::string(text)};
  std::vector<std::string> lines;
  std::string line;
  std::size_t line_width = 0;
  // The word being read is text[word_begin, word_end): words never span a space or a newline.
  std::size_t word_begin = 0;
  std::size_t word_end = 0;
  std::size_t word_width = 0;
  auto flush_line = [&] {
    lines.push_back(line);
    line.clear();
    line_width = 0;
  };
  auto place_word = [&] {
    if (word_end == word_begin) return;
    const std::string_view word = text.substr(word_begin, word_end - word_begin);
    if (line_width > 0 && line_width + 1 + word_width > width) flush_line();
    if (line_width > 0) {
      line += ' ';
      ++line_width;
    }
    if (line_width + word_width <= width) {
      line += word;
      line_width += word_width;
    } else {
      // A word longer than the column is cut at character boundaries.
      for (std::size_t at = 0; at < word.size();) {
        const Step step = step_at(word, at);
        if (line_width > 0 && line_width + step.width > width) flush_line();
        line.append(word, at, step.length);
        line_width += step.width;
        at += step.length;
      }
    }
    word_width = 0;
  };
  for (std::size_t at = 0; at < text.size();) {
    const Step step = step_at(text, at);
    at += step.length;
    if (step.value == U' ' || step.value == U'\n') {
      place_word();
      if (step.value == U'\n') flush_line();
      word_begin = word_end = at;
    } else {
      word_end = at;
      word_width += step.width;
    }
  }
  place_word();
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

namespace {

// The width of a last column that was not measured: a table without a width limit lays out
// its last column as each cell stands, whatever the other rows hold, as nothing follows it.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// Widens `widths` to the first `columns` cells of `row`.
template <class Row>
void measure_row(const Row& row, std::size_t* widths, std::size_t columns) {
  for (std::size_t i = 0; i < row.size() && i < columns; ++i) {
    const std::string_view text = row[i].text;
    if (is_one_line(text)) {
      widths[i] = std::max(widths[i], display_width(text));
      continue;
    }
    for (const std::string& part : wrap_text(text, SIZE_MAX)) {
      widths[i] = std::max(widths[i], display_width(part));
    }
  }
}

// Shrinks the widest column one step at a time until the table fits or nothing can shrink.
void shrink_to(std::vector<std::size_t>& widths, std::size_t max_width) {
  auto total = [&] {
    return std::accumulate(widths.begin(), widths.end(), std::size_t{0}) + kPadding * widths.size();
  };
  while (total() > max_width) {
    auto widest = std::max_element(widths.begin(), widths.end());
    if (widest == widths.end() || *widest <= kMinColumnWidth) break;
    --*widest;
  }
}

// Lays out one row (cells with a `text` and a `style`) as one or more lines, each handed to
// `line`.
template <class Row, class Line>
void render_row(const Row& row, const std::vector<std::size_t>& widths, bool styled, Line&& line) {
  const std::size_t columns = widths.size();
  // One line of cells, `part(i)` the text of column i on it.
  auto lay_out = [&](auto&& part) {
    std::string text;
    std::size_t pending_spaces = 0;  // padding is written only when something follows it
    for (std::size_t i = 0; i < columns; ++i) {
      const std::string_view cell = part(i);
      pending_spaces += 1;
      if (!cell.empty()) {
        text.append(pending_spaces, ' ');
        if (styled) {
          text += paint(cell, i < row.size() ? row[i].style : Style{}, styled);
        } else {
          text += cell;
        }
        pending_spaces = 0;
      }
      // Padding after the last cell is never written, and measuring a long one costs.
      if (i + 1 < columns) {
        pending_spaces += widths[i] - std::min(widths[i], display_width(cell)) + 1;
      }
    }
    line(std::move(text));
  };
  // Most rows fit their columns as they stand, and wrapping would only copy each cell.
  bool fits = true;
  for (std::size_t i = 0; i < row.size() && i < columns && fits; ++i) {
    const std::string_view text = row[i].text;
    fits = is_one_line(text) &&
           (widths[i] == kUnbounded || display_width(text) <= std::max<std::size_t>(widths[i], 1));
  }
  if (fits) {
    lay_out([&](std::size_t i) {
      return i < row.size() ? std::string_view(row[i].text) : std::string_view();
    });
    return;
  }
  std::vector<std::vector<std::string>> parts(columns);
  std::size_t height = 1;
  for (std::size_t i = 0; i < columns; ++i) {
    parts[i] = i < row.size() ? wrap_text(row[i].text, widths[i]) : std::vector<std::string>{""};
    height = std::max(height, parts[i].size());
  }
  for (std::size_t line_index = 0; line_index < height; ++line_index) {
    lay_out([&](std::size_t i) {
      return line_index < parts[i].size() ? std::string_view(parts[i][line_index])
                                          : std::string_view();
    });
  }
}

// One laid-out line as the table's text holds it.
void append_line(std::string& text, std::string_view indent, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  text += indent;
  text += line;
  text += '\n';
}

}  // namespace

TableWidths::TableWidths(std::span<const TableCell> header, std::optional<std::size_t> max_width)
    : widths_(header.size(), 0), max_width_(max_width) {
  measure_row(header, widths_.data(), widths_.size());
}

void TableWidths::measure(std::span<const CellView> row) {
  // Without a width limit the last column's width is never used (see kUnbounded).
  const std::size_t columns = max_width_ || widths_.empty() ? widths_.size() : widths_.size() - 1;
  measure_row(row, widths_.data(), columns);
}

void TableWidths::merge(const TableWidths& other) {
  for (std::size_t i = 0; i < widths_.size() && i < other.widths_.size(); ++i) {
    widths_[i] = std::max(widths_[i], other.widths_[i]);
  }
}

std::vector<std::size_t> TableWidths::fit() const {
  std::vector<std::size_t> widths = widths_;
  if (max_width_) {
    shrink_to(widths, *max_width_);
  } else if (!widths.empty()) {
    widths.back() = kUnbounded;
  }
  return widths;
}

void append_table_row(std::string& text, std::span<const CellView> row,
                      const std::vector<std::size_t>& widths, bool styled,
                      std::string_view indent) {
  render_row(row, widths, styled, [&](std::string line) { append_line(text, indent, line); });
}

void append_table_row(std::string& text, std::span<const TableCell> row,
                      const std::vector<std::size_t>& widths, bool styled,
                      std::string_view indent) {
  render_row(row, widths, styled, [&](std::string line) { append_line(text, indent, line); });
}

void TextTable::add_rows(std::vector<std::vector<TableCell>> rows) {
  if (rows_.empty()) {
    rows_ = std::move(rows);
    return;
  }
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
}

std::vector<std::size_t> TextTable::column_widths(std::optional<std::size_t> max_width) const {
  std::size_t columns = header_.size();
  for (const auto& row : rows_) columns = std::max(columns, row.size());
  std::vector<std::size_t> widths(columns, 0);
  auto measure = [](const std::vector<TableCell>& row, std::size_t* row_widths) {
    measure_row(row, row_widths, row.size());
  };
  measure(header_, widths.data());
  // Measuring a cell that is not plain ASCII wraps it, so rows are measured on the pool too.
  std::vector<std::size_t> row_widths(rows_.size() * columns, 0);
  util::parallel_for(rows_.size(), util::thread_count_for(rows_.size(), kRowsPerThread),
                     [&](std::size_t i) { measure(rows_[i], &row_widths[i * columns]); });
  for (std::size_t at = 0; at < row_widths.size(); ++at) {
    widths[at % columns] = std::max(widths[at % columns], row_widths[at]);
  }

  if (max_width) shrink_to(widths, *max_width);
  return widths;
}

std::vector<std::string> TextTable::render(bool styled,
                                           std::optional<std::size_t> max_width) const {
  const std::vector<std::size_t> widths = column_widths(max_width);
  std::vector<std::vector<std::string>> body(rows_.size());
  util::parallel_for(rows_.size(), util::thread_count_for(rows_.size(), kRowsPerThread),
                     [&](std::size_t i) {
                       render_row(rows_[i], widths, styled,
                                  [&](std::string line) { body[i].push_back(std::move(line)); });
                     });
  std::vector<std::string> lines;
  render_row(header_, widths, styled, [&](std::string line) { lines.push_back(std::move(line)); });
  for (std::vector<std::string>& row_lines : body) {
    for (std::string& line : row_lines) lines.push_back(std::move(line));
  }
  return lines;
}

std::string TextTable::render_text(bool styled, std::optional<std::size_t> max_width,
                                   std::string_view indent) && {
  const std::vector<std::size_t> widths = column_widths(max_width);
  auto append_to = [indent](std::string& text) {
    return [&text, indent](std::string line) { append_line(text, indent, line); };
  };
  std::string text;
  render_row(header_, widths, styled, append_to(text));
  // Each block of rows is laid out into its own text by one thread, which frees the rows as
  // it goes: the texts are then joined in order, the only serial step left.
  const std::size_t blocks = util::thread_count_for(rows_.size(), kRowsPerThread);
  std::vector<std::string> block_texts(blocks);
  util::parallel_for(blocks, blocks, [&](std::size_t block) {
    const std::size_t begin = rows_.size() * block / blocks;
    const std::size_t end = rows_.size() * (block + 1) / blocks;
    for (std::size_t i = begin; i < end; ++i) {
      render_row(rows_[i], widths, styled, append_to(block_texts[block]));
      const std::vector<TableCell> laid_out = std::move(rows_[i]);
    }
  });
  std::size_t size = text.size();
  for (const std::string& block : block_texts) size += block.size();
  text.reserve(size);
  for (const std::string& block : block_texts) text += block;
  rows_.clear();
  return text;
}

}  // namespace vell::cli
