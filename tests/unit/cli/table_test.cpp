#include "cli/output/table.hpp"

#include <gtest/gtest.h>

namespace vell::cli {
namespace {

TEST(TextTable, ColumnsAreAsWideAsTheirWidestCell) {
  TextTable table;
  table.set_header({{"A", {}}, {"Bee", {}}});
  table.add_row({{"long cell", {}}, {"x", {}}});
  EXPECT_EQ(table.render(false, std::nullopt),
            (std::vector<std::string>{" A          Bee", " long cell  x"}));
}

TEST(TextTable, WideCharactersCountTwoColumns) {
  TextTable table;
  table.set_header({{"日本", {}}, {"x", {}}});
  table.add_row({{"abcd", {}}, {"y", {}}});
  EXPECT_EQ(table.render(false, std::nullopt), (std::vector<std::string>{" 日本  x", " abcd  y"}));
}

TEST(TextTable, WrapsCellsToFitAWidthLimit) {
  TextTable table;
  table.set_header({{"Code", {}}, {"Message", {}}});
  table.add_row({{"VL001", {}}, {"the quick brown fox jumps over the lazy dog", {}}});
  std::vector<std::string> lines = table.render(false, 30);
  ASSERT_GT(lines.size(), 2u);
  for (const std::string& line : lines) EXPECT_LE(display_width(line), 30u) << line;
  EXPECT_EQ(lines[1], " VL001  the quick brown fox");
}

TEST(TextTable, StylesOnlyWhenAsked) {
  TextTable table;
  table.set_header({{"H", {Colour::kNone, true, false}}});
  EXPECT_EQ(table.render(true, std::nullopt), std::vector<std::string>{" \x1b[1mH\x1b[0m"});
  EXPECT_EQ(table.render(false, std::nullopt), std::vector<std::string>{" H"});
}

TEST(WrapText, BreaksAtSpacesAndCutsLongWords) {
  EXPECT_EQ(wrap_text("aa bb cc", 5), (std::vector<std::string>{"aa bb", "cc"}));
  EXPECT_EQ(wrap_text("abcdefgh", 3), (std::vector<std::string>{"abc", "def", "gh"}));
  EXPECT_EQ(wrap_text("", 3), std::vector<std::string>{""});
}

}  // namespace
}  // namespace vell::cli
