/*
 * Checks table layout as exact lines, from measuring columns to wrapping cells and styling them.
 * Tables are filled through set_header and add_row, then rendered with a style switch and an
 * optional width limit. render gives separate lines and render_text one string, and a test holds
 * the two to the same content. wrap_text is also tested directly, without a table.
 */
#include "cli/output/table.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vell::cli {
namespace {

// A line starts with one space and columns are two spaces apart. "A" is padded to the 9 columns of
// "long cell", which leaves 10 spaces before "Bee". The last column gets no trailing padding.
TEST(TextTable, ColumnsAreAsWideAsTheirWidestCell) {
  TextTable table;
  table.set_header({{"A", {}}, {"Bee", {}}});
  table.add_row({{"long cell", {}}, {"x", {}}});
  EXPECT_EQ(table.render(false, std::nullopt),
            (std::vector<std::string>{" A          Bee", " long cell  x"}));
}

// The two characters take 6 bytes but 4 columns, the same as "abcd", so neither cell is padded.
// Counting bytes or characters would misalign the second column.
TEST(TextTable, WideCharactersCountTwoColumns) {
  TextTable table;
  table.set_header({{"日本", {}}, {"x", {}}});
  table.add_row({{"abcd", {}}, {"y", {}}});
  EXPECT_EQ(table.render(false, std::nullopt), (std::vector<std::string>{" 日本  x", " abcd  y"}));
}

// The margin, code column and gap use 1 + 5 + 2 of the 30 columns, leaving 22 for the message.
// "the quick brown fox" takes 19, and adding " jumps" would make 25.
TEST(TextTable, WrapsCellsToFitAWidthLimit) {
  TextTable table;
  table.set_header({{"Code", {}}, {"Message", {}}});
  table.add_row({{"VL001", {}}, {"the quick brown fox jumps over the lazy dog", {}}});
  std::vector<std::string> lines = table.render(false, 30);
  ASSERT_GT(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_LE(display_width(line), 30u) << line;
  EXPECT_EQ(lines[1], " VL001  the quick brown fox");
}

// The margin stays outside the escape codes, so only the cell's text is styled.
TEST(TextTable, StylesOnlyWhenAsked) {
  TextTable table;
  table.set_header({{"H", {Colour::kNone, true, false}}});
  EXPECT_EQ(table.render(true, std::nullopt), std::vector<std::string>{" \x1b[1mH\x1b[0m"});
  EXPECT_EQ(table.render(false, std::nullopt), std::vector<std::string>{" H"});
}

// The one text is the lines, indented and each ended, whichever rows wrap and however wide;
// a carriage return ending a line is dropped.
TEST(TextTable, TextIsTheIndentedLines) {
  // A new table is built for each call, so render and render_text cannot affect one another. The
  // rows mix missing cells, a line break inside a cell, wide characters, outer spaces and a final
  // carriage return.
  auto table = [] {
    TextTable t;
    t.set_header({{"Where", {Colour::kNone, true, false}}, {"Message", {}}, {"", {}}});
    t.add_row({{"a.toml:3", {Colour::kDarkGrey, false, false}}, {"stale — run it", {}}});
    t.add_row({{"", {}}, {"two  spaces and\na break", {Colour::kRed, false, false}}, {"x", {}}});
    t.add_row({{"日本語のパス", {}}, {" padded ", {}}, {"ends in\r", {}}});
    t.add_rows({{{"averyveryverylongword", {}}, {"the quick brown fox jumps over it", {}}}});
    return t;
  };
  // At no limit and at 200 the content fits, while 30 and 10 force wrapping; 10 is even narrower
  // than the 21-column word.
  for (const bool styled : {false, true}) {
    for (const std::optional<std::size_t> width :
         {std::optional<std::size_t>(), std::optional<std::size_t>(200),
          std::optional<std::size_t>(30), std::optional<std::size_t>(10)}) {
      std::string expected;
      for (const std::string& line : table().render(styled, width)) {
        std::string_view view = line;
        if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
        expected += "  " + std::string(view) + "\n";
      }
      EXPECT_EQ(table().render_text(styled, width, "  "), expected)
          << styled << " " << width.value_or(0);
    }
  }
}

// A line may fill the width exactly, as "aa bb" does at 5, and the space at the break is dropped.
// Empty text gives one empty line, not an empty list, so the cell still has a line.
TEST(WrapText, BreaksAtSpacesAndCutsLongWords) {
  EXPECT_EQ(wrap_text("aa bb cc", 5), (std::vector<std::string>{"aa bb", "cc"}));
  EXPECT_EQ(wrap_text("abcdefgh", 3), (std::vector<std::string>{"abc", "def", "gh"}));
  EXPECT_EQ(wrap_text("", 3), std::vector<std::string>{""});
}

}  // namespace
}  // namespace vell::cli
