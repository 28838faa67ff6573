#pragma once
// A borderless text table: one space of padding on each side of every cell, columns as wide
// as their widest cell, and, when a width limit is given, cell text wrapped to fit it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/style.hpp"

namespace vell::cli {

struct TableCell {
  std::string text;
  Style style;
};

// A cell whose text lives elsewhere, for a row made only to be measured or laid out at once.
struct CellView {
  std::string_view text;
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

// The column widths of a table too long to hold whole: its rows are measured in a pass of
// their own (each thread with its own TableWidths, merged after), then made again and laid out
// with append_table_row a few at a time as they are printed, as TextTable lays them out. Rows
// have no more cells than the header.
class TableWidths {
 public:
  TableWidths(std::span<const TableCell> header, std::optional<std::size_t> max_width);
  void measure(std::span<const CellView> row);
  void merge(const TableWidths& other);
  // The widths to lay the rows out in.
  std::vector<std::size_t> fit() const;

 private:
  std::vector<std::size_t> widths_;
  std::optional<std::size_t> max_width_;
};

// Appends the lines of one row laid out in `widths`, each after `indent` and ending in a line
// break, with a carriage return at a line's end dropped, as TextTable::render_text writes them.
void append_table_row(std::string& text, std::span<const CellView> row,
                      const std::vector<std::size_t>& widths, bool styled, std::string_view indent);
void append_table_row(std::string& text, std::span<const TableCell> row,
                      const std::vector<std::size_t>& widths, bool styled, std::string_view indent);

// The number of terminal columns `text` occupies (wide characters count two).
std::size_t display_width(std::string_view text);

// Splits `text` into lines of at most `width` columns, breaking at spaces where possible.
std::vector<std::string> wrap_text(std::string_view text, std::size_t width);

}  // namespace vell::cli
