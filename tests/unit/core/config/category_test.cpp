/*
 * Reads configuration text with varying category tables and checks the resulting map or the exact
 * error. Good input goes through expect_config, whose result is compared by key order, by field
 * and by the id pattern built from the keys. Bad input is gathered in a table of cases that
 * expect_errors runs. Both paths start from document, which with_categories calls for a categories
 * section.
 */
#include "core/config/category.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_test_support.hpp"

namespace vell::config {
namespace {

using testing::document;
using testing::ErrorCase;

std::string with_categories(const std::string& text) { return document({{"categories", text}}); }

// Keeps the map's own iteration order, which is the thing under test, so the keys must not be
// sorted here.
std::vector<std::string> keys_of(const CategoryMap& categories) {
  std::vector<std::string> keys;
  for (const auto& entry : categories) keys.push_back(entry.first);
  return keys;
}

TEST(CategoryTest, KeysIterateInByteOrder) {
  // The keys are written out of order on purpose. Comparison is by byte: the empty key comes
  // first, upper case precedes lower case, and the first byte of "ü" is above "Y", so "Sü b.x"
  // follows "SYS". Level 255 is the top of the u8 range.
  const Config config = testing::expect_config(
      with_categories("[categories.sub]\nname = \"s\"\nlevel = 3\n"
                      "[categories.SYS]\nname = \"S\"\nlevel = 1\nis_root = true\n"
                      "[categories.HW]\nname = \"H\"\nlevel = 2\ndescription = \"\"\n"
                      "[categories.\"Sü b.x\"]\nname = \"\"\nlevel = 0\n"
                      "[categories.\"\"]\nname = \"empty key\"\nlevel = 255\n"));
  EXPECT_EQ(keys_of(config.categories),
            (std::vector<std::string>{"", "HW", "SYS", "Sü b.x", "sub"}));
  // A description left out stays nullopt, while the empty one of HW on the next check is kept as
  // an empty text.
  EXPECT_EQ(config.categories.at("SYS"), (Category{"S", 1, std::nullopt, true}));
  EXPECT_EQ(config.categories.at("HW"), (Category{"H", 2, "", false}));
  EXPECT_EQ(config.categories.at("").level, 255);
  // The keys become alternatives in map order, with the dot escaped so that it matches itself. The
  // empty key gives an empty first alternative, so "REQ--0001" would match.
  EXPECT_EQ(config.id_pattern(), R"(^REQ\-(|HW|SYS|Sü b\.x|sub)\-\d{4,}$)");
}

TEST(CategoryTest, EmptyTableGivesAnEmptyMap) {
  // A table header and an inline table are two spellings of the same empty map.
  EXPECT_TRUE(testing::expect_config(with_categories("[categories]\n")).categories.empty());
  EXPECT_TRUE(
      testing::expect_config(document({{"categories", "categories = {}\n"}})).categories.empty());
}

TEST(CategoryTest, PositionalForms) {
  // Array elements are taken in the order name, level, description, is_root. With three, is_root
  // falls back to false; a fifth element, the 9 in B, is ignored.
  const Config config = testing::expect_config(
      with_categories("[categories]\nA = [\"a\", 1, \"d\"]\nB = [\"b\", 2, \"e\", true, 9]\n"));
  EXPECT_EQ(config.categories.at("A"), (Category{"a", 1, "d", false}));
  EXPECT_EQ(config.categories.at("B"), (Category{"b", 2, "e", true}));
}

TEST(CategoryTest, ReadingErrors) {
  const std::string four = "one of `name`, `level`, `description`, `is_root`";
  // An expected text is the message, then the path after "@", then the piece of source at fault. A
  // bad value is located at its field, an unknown or absent field at the category. Levels 256 and
  // -1 lie just outside the range and are value errors, while 1.5 is a type error. In
  // smallest_faulty_key_first, "b" stands first in the text, but "B" is reported because it sorts
  // first.
  const std::vector<ErrorCase> cases = {
      {"level_256", with_categories("[categories.SYS]\nname = \"S\"\nlevel = 256\n"),
       "invalid value: integer `256`, expected u8 @categories.SYS.level `256`"},
      {"level_negative", with_categories("[categories.SYS]\nname = \"S\"\nlevel = -1\n"),
       "invalid value: integer `-1`, expected u8 @categories.SYS.level `-1`"},
      {"level_float", with_categories("[categories.SYS]\nname = \"S\"\nlevel = 1.5\n"),
       "invalid type: floating point `1.5`, expected u8 @categories.SYS.level `1.5`"},
      {"only_name", with_categories("[categories.SYS]\nname = \"S\"\n"),
       "missing field `level` @categories.SYS `[categories.SYS]`"},
      {"unknown_key", with_categories("[categories.SYS]\nname = \"S\"\nlevel = 1\nroot = true\n"),
       "unknown field `root`, expected " + four + " @categories.SYS `root`"},
      {"is_root_string",
       with_categories("[categories.SYS]\nname = \"S\"\nlevel = 1\nis_root = \"yes\"\n"),
       "invalid type: string \"yes\", expected a boolean @categories.SYS.is_root `\"yes\"`"},
      {"two_element_array", with_categories("[categories]\nSYS = [\"S\", 1]\n"),
       "invalid length 2, expected struct Category with 4 elements @categories.SYS "
       "`[\"S\", 1]`"},
      {"smallest_faulty_key_first", with_categories("[categories]\nb = [\"S\"]\nB = \"x\"\n"),
       "invalid type: string \"x\", expected struct Category @categories.B `\"x\"`"},
      {"category_datetime", with_categories("[categories]\nSYS = 2024-01-01\n"),
       "unknown field `$__toml_private_datetime`, expected " + four +
           " @categories.SYS `2024-01-01`"},
      {"array_of_tables", with_categories("[[categories]]\nname = \"S\"\n"),
       "invalid type: sequence, expected a map @categories `[[categories]]`"},
      {"categories_string", document({{"categories", "categories = \"SYS\"\n"}}),
       "invalid type: string \"SYS\", expected a map @categories `\"SYS\"`"},
      {"categories_datetime", document({{"categories", "categories = 1979-05-27T07:32:00Z\n"}}),
       "invalid type: offset date-time `1979-05-27T07:32:00Z`, expected a map "
       "@categories `1979-05-27T07:32:00Z`"},
  };
  testing::expect_errors(cases);
}

}  // namespace
}  // namespace vell::config
