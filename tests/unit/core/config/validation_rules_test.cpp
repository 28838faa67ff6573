/*
 * Checks how the `validation` section is read into `ValidationRules`: six required switches and
 * three lists that may be left out. Most documents come from `with_validation`, which puts a table
 * header before the given keys, while the positional forms pass an array straight to `document`.
 * Good input is compared as a whole struct, so one switch landing in the wrong field fails the
 * test. The error table also fixes which fault is reported when a section has several.
 */
#include "core/config/validation_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_test_support.hpp"

namespace vell::config {
namespace {

using testing::document;
using testing::ErrorCase;
using Texts = std::vector<std::string>;

// The six switches without any list. The values alternate in field order, so two neighbouring
// switches read into each other's place would show. The final newline matters, because tests
// append further keys directly to this text.
const std::string kSwitches =
    "require_rationale = true\nrequire_verification_method = false\nforbid_orphans = true\n"
    "forbid_circular_traces = false\nallow_tbd = true\nallow_tbr = false\n";

// The header comes first because TOML assigns the keys after it to that table. The body therefore
// has to be plain key lines, each ending in a newline.
std::string with_validation(const std::string& body) {
  return document({{"validation", "[validation]\n" + body}});
}

TEST(ValidationRulesTest, SwitchesAloneGiveEmptyLists) {
  const ValidationRules rules = testing::expect_config(with_validation(kSwitches)).validation;
  // The empty braces at positions three, eight and nine are the lists: leaving their keys out
  // gives empty lists, not an error.
  EXPECT_EQ(rules, (ValidationRules{true, false, {}, true, false, true, false, {}, {}}));
}

// `require_parent_for_levels` is accepted as a second name for `require_parent_for_categories`,
// and the two documents must give equal rules.
TEST(ValidationRulesTest, OlderKeyFillsTheCategoryList) {
  const ValidationRules older =
      testing::expect_config(with_validation(kSwitches + "require_parent_for_levels = [\"SUB\"]\n"))
          .validation;
  const ValidationRules current =
      testing::expect_config(
          with_validation(kSwitches + "require_parent_for_categories = [\"SUB\"]\n"))
          .validation;
  // The value is checked by itself first, since the comparison below would also hold if both names
  // were ignored and both lists stayed empty.
  EXPECT_EQ(older.require_parent_for_categories, Texts{"SUB"});
  EXPECT_EQ(older, current);
}

TEST(ValidationRulesTest, PositionalForms) {
  // Array elements follow the field order, with the category list third and the two keyword lists
  // last. The tenth element is beyond the last field and is dropped without an error.
  const ValidationRules nine =
      testing::expect_config(
          document({{"validation",
                     "validation = [true, false, [\"S\"], true, false, true, false, [\"shall\"], "
                     "[\"TBD\"], \"ignored\"]\n"}}))
          .validation;
  EXPECT_EQ(nine,
            (ValidationRules{true, false, {"S"}, true, false, true, false, {"shall"}, {"TBD"}}));
  // The two keyword lists may be left off the end. The category list stands between switches, so
  // an empty one still has to hold its place as `[]`.
  const ValidationRules seven =
      testing::expect_config(
          document({{"validation", "validation = [true, true, [], true, true, true, true]\n"}}))
          .validation;
  EXPECT_EQ(seven, (ValidationRules{true, true, {}, true, true, true, true, {}, {}}));
}

TEST(ValidationRulesTest, ReadingErrors) {
  // Ten names for nine fields: the message for an unknown key lists both names of the category
  // list.
  const std::string ten =
      "one of `require_rationale`, `require_verification_method`, "
      "`require_parent_for_categories`, `require_parent_for_levels`, `forbid_orphans`, "
      "`forbid_circular_traces`, `allow_tbd`, `allow_tbr`, `shall_keywords`, "
      "`forbidden_keywords`";
  const std::string without_tbr =
      "require_rationale = true\nrequire_verification_method = true\nforbid_orphans = true\n"
      "forbid_circular_traces = true\nallow_tbd = true\n";
  // With both names of the category list present, the current one is handled first. If its value
  // is good, the older name is a duplicate, reported before its own value `5` is looked at; if it
  // is bad, the type error wins. Missing fields are reported in field order, so `forbid_orphans`
  // comes before `allow_tbd`. The length in an array error is the index of the first field that
  // cannot do without a value: for `[true, true]` the absent list at index 2 is passed over and
  // the switch at index 3 fails, hence `3`.
  const std::vector<ErrorCase> cases = {
      {"allow_tbr_missing", with_validation(without_tbr),
       "missing field `allow_tbr` @validation `[validation]`"},
      {"orphans_and_tbd_missing",
       with_validation("require_rationale = true\nrequire_verification_method = true\n"
                       "forbid_circular_traces = true\nallow_tbr = true\n"),
       "missing field `forbid_orphans` @validation `[validation]`"},
      {"both_names",
       with_validation(kSwitches + "require_parent_for_categories = []\n"
                                   "require_parent_for_levels = 5\n"),
       "duplicate field `require_parent_for_categories` @validation `[validation]`"},
      {"both_names_bad_current_value",
       with_validation(kSwitches + "require_parent_for_categories = 1\n"
                                   "require_parent_for_levels = []\n"),
       "invalid type: integer `1`, expected a sequence "
       "@validation.require_parent_for_categories `1`"},
      {"current_name_string",
       with_validation(kSwitches + "require_parent_for_categories = \"S\"\n"),
       "invalid type: string \"S\", expected a sequence "
       "@validation.require_parent_for_categories `\"S\"`"},
      {"older_name_string", with_validation(kSwitches + "require_parent_for_levels = \"S\"\n"),
       "invalid type: string \"S\", expected a sequence "
       "@validation.require_parent_for_levels `\"S\"`"},
      {"unknown_key", with_validation(kSwitches + "strict = true\n"),
       "unknown field `strict`, expected " + ten + " @validation `strict`"},
      {"allow_tbd_string",
       with_validation("require_rationale = true\nrequire_verification_method = true\n"
                       "forbid_orphans = true\nforbid_circular_traces = true\n"
                       "allow_tbd = \"true\"\nallow_tbr = true\n"),
       "invalid type: string \"true\", expected a boolean @validation.allow_tbd `\"true\"`"},
      {"two_elements", document({{"validation", "validation = [true, true]\n"}}),
       "invalid length 3, expected struct ValidationRules with 9 elements @validation "
       "`[true, true]`"},
      {"one_element", document({{"validation", "validation = [true]\n"}}),
       "invalid length 1, expected struct ValidationRules with 9 elements @validation `[true]`"},
      {"empty_array", document({{"validation", "validation = []\n"}}),
       "invalid length 0, expected struct ValidationRules with 9 elements @validation `[]`"},
      {"validation_integer", document({{"validation", "validation = 1\n"}}),
       "invalid type: integer `1`, expected struct ValidationRules @validation `1`"},
      {"validation_datetime", document({{"validation", "validation = 2024-01-01T00:00:00\n"}}),
       "unknown field `$__toml_private_datetime`, expected " + ten +
           " @validation `2024-01-01T00:00:00`"},
  };
  testing::expect_errors(cases);
}

}  // namespace
}  // namespace vell::config
