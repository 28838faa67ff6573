/*
 * Checks how the `standards` list of a configuration becomes a vector of `Standard` values, and
 * which message each malformed form gives. The tests build whole documents with `document` or
 * `with_top_level`, then pass them to `expect_config` for good input or gather them as `ErrorCase`
 * rows for `expect_errors`. In the expected error texts the message comes first, then the key path
 * after `@`, then the quoted piece of source.
 */
#include "core/config/standard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_test_support.hpp"

namespace vell::config {
namespace {

using testing::document;
using testing::ErrorCase;

TEST(StandardTest, EntriesInFileOrder) {
  // Both entries have the id `S-1`: a repeated id is neither merged nor rejected. The second
  // leaves out `revision`, which is optional and becomes `nullopt`.
  const Config config = testing::expect_config(
      document({},
               "[[standards]]\nid = \"S-1\"\ntitle = \"One\"\nrevision = \"B\"\n"
               "[[standards]]\nid = \"S-1\"\ntitle = \"Same id\"\n"));
  EXPECT_EQ(config.standards,
            (std::vector<Standard>{{"S-1", "One", "B"}, {"S-1", "Same id", std::nullopt}}));
  EXPECT_TRUE(
      testing::expect_config(testing::with_top_level("standards = []\n")).standards.empty());
}

// An entry may be an array, matched by position to id, title and revision. A fourth text is
// dropped, but all three must be there, although `revision` may be missing from a table. Both
// forms can stand in one list.
TEST(StandardTest, PositionalEntryOfFourTexts) {
  const Config config = testing::expect_config(
      testing::with_top_level("standards = [[\"S\", \"T\", \"R\", \"extra\"], { id = \"U\", "
                              "title = \"V\" }]\n"));
  EXPECT_EQ(config.standards, (std::vector<Standard>{{"S", "T", "R"}, {"U", "V", std::nullopt}}));
}

TEST(StandardTest, ReadingErrors) {
  const std::string three = "one of `id`, `title`, `revision`";
  // For `{}` the error names `id`, so missing fields are reported in field order. A TOML datetime
  // is seen as a map with one private key: as an entry it gives an unknown field, as the whole
  // list the wrong type.
  const std::vector<ErrorCase> cases = {
      {"only_id", testing::with_top_level("standards = [{ id = \"S\" }]\n"),
       "missing field `title` @standards `{ id = \"S\" }`"},
      {"only_title", testing::with_top_level("standards = [{ title = \"T\" }]\n"),
       "missing field `id` @standards `{ title = \"T\" }`"},
      {"empty_entry", testing::with_top_level("standards = [{}]\n"),
       "missing field `id` @standards `{}`"},
      {"unknown_key", document({}, "[[standards]]\nid = \"S\"\ntitle = \"T\"\nurl = \"u\"\n"),
       "unknown field `url`, expected " + three + " @standards `url`"},
      {"two_texts", testing::with_top_level("standards = [[\"S\", \"T\"]]\n"),
       "invalid length 2, expected struct Standard with 3 elements @standards `[\"S\", \"T\"]`"},
      {"bare_string", testing::with_top_level("standards = [\"S\"]\n"),
       "invalid type: string \"S\", expected struct Standard @standards `\"S\"`"},
      {"single_table", document({}, "[standards]\nid = \"S\"\n"),
       "invalid type: map, expected a sequence @standards `[standards]`"},
      {"datetime_entry", testing::with_top_level("standards = [2024-01-01]\n"),
       "unknown field `$__toml_private_datetime`, expected " + three + " @standards `2024-01-01`"},
      {"title_integer", testing::with_top_level("standards = [{ id = \"S\", title = 5 }]\n"),
       "invalid type: integer `5`, expected a string @standards.title `5`"},
      {"standards_datetime", testing::with_top_level("standards = 2024-01-01\n"),
       "invalid type: map, expected a sequence @standards `2024-01-01`"},
  };
  testing::expect_errors(cases);
}

}  // namespace
}  // namespace vell::config
