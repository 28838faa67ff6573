#pragma once
// A borderless text table: one space of padding on each side of every cell, columns as wide
// as their widest cell, and, when a width limit is given, cell text wrapped to fit it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/style.hpp"

namespace vell::cli {

struct TableCell {
  std::string text;
  Style style;
};

class TextTable {
 public:
  // Sets the header row.
  void set_header(std::vector<TableCell> cells) { header_ = std::move(cells); }
  // Appends a body row.
  void add_row(std::vector<TableCell> cells) { rows_.push_back(std::move(cells)); }
  // Appends body rows, in order.
  void add_rows(std::vector<std::vector<TableCell>> rows);

  // Renders the table as lines without line breaks and without trailing spaces; styles are
  // applied only when `styled`, and cells wrap when the natural width exceeds `max_width`.
  std::vector<std::string> render(bool styled, std::optional<std::size_t> max_width) const;

  // The same lines as one text, each after `indent` and ending in a line break, with a
  // carriage return at a line's end dropped. A long table is laid out a block of rows to a
  // thread, each row freed once laid out, so the table is left empty.
  std::string render_text(bool styled, std::optional<std::size_t> max_width,
                          std::string_view indent) &&;

 private:
  std::vector<std::size_t> column_widths(std::optional<std::size_t> max_width) const;

  std::vector<TableCell> header_;
  std::vector<std::vector<TableCell>> rows_;
};

// The number of terminal columns `text` occupies (wide characters count two).
std::size_t display_width(std::string_view text);

// Splits `text` into lines of at most `width` columns, breaking at spaces where possible.
std::vector<std::string> wrap_text(std::string_view text, std::size_t width);

}  // namespace vell::cli
