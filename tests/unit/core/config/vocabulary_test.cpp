/*
 * Checks how the sections `types`, `verification`, `lifecycle`, `priority` and `criticality` are
 * read into their policy structs. Each test overrides some sections through `document` and reads
 * the result with `expect_config`, or lists faulty sections for `expect_errors`. Reading tests
 * shape and type only: empty lists, repeated words and a default state outside the list of states
 * all get through. Code that needs meaningful vocabularies cannot rely on reading to ensure them.
 */
#include "core/config/vocabulary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_test_support.hpp"

namespace vell::config {
namespace {

using testing::document;
using testing::ErrorCase;
using Texts = std::vector<std::string>;

// Nothing is trimmed, folded to one case, deduplicated or cross-checked while reading.
TEST(VocabularyTest, ListsAreTakenAsWritten) {
  const Config config = testing::expect_config(document({
      {"types", "[types]\nallowed = []\n"},
      {"verification", "[verification]\nmethods = []\nlevels = []\nphases = []\n"},
      {"lifecycle",
       "[lifecycle]\nstates = [\"Draft\", \" Draft\", \"Draft\", \"draft\", \"\"]\n"
       "default_state = \"Gone\"\n"},
      {"priority", "[priority]\nlevels = []\n"},
      {"criticality", "[criticality]\nlevels = []\n"},
  }));
  EXPECT_TRUE(config.types.allowed.empty());
  // A default-constructed policy has three empty lists, so this one comparison covers methods,
  // levels and phases.
  EXPECT_EQ(config.verification, VerificationPolicy{});
  EXPECT_EQ(config.lifecycle.states, (Texts{"Draft", " Draft", "Draft", "draft", ""}));
  EXPECT_EQ(config.lifecycle.default_state, "Gone");
  EXPECT_TRUE(config.priority.levels.empty());
  EXPECT_TRUE(config.criticality.levels.empty());
}

// A section may also be an array of its fields in order. That is why `priority`, which has a
// single list, needs double brackets: the outer pair is the section and the inner pair the list.
TEST(VocabularyTest, PositionalForms) {
  const Config config = testing::expect_config(document({
      {"priority", "priority = [[\"High\", \"Low\"]]\n"},
      {"lifecycle", "lifecycle = [[\"Draft\"], \"Draft\", 3]\n"},
      {"verification", "verification = [[\"Test\"], [\"Unit\"], [\"Dev\"]]\n"},
  }));
  EXPECT_EQ(config.priority.levels, (Texts{"High", "Low"}));
  // The trailing `3` is beyond the two fields and is dropped, without its type being looked at.
  EXPECT_EQ(config.lifecycle, (LifecyclePolicy{{"Draft"}, "Draft"}));
  EXPECT_EQ(config.verification, (VerificationPolicy{{"Test"}, {"Unit"}, {"Dev"}}));
}

TEST(VocabularyTest, ReadingErrors) {
  // When two values are wrong, the key that sorts first is reported, not the one written first:
  // `default_state` before `states`. Missing fields go by field order instead, so an empty
  // `verification` names `methods`. Key names are case-sensitive. The wording depends on how many
  // names are possible: one stands alone, two are joined by `or`, three follow `one of`. Likewise
  // a struct with one field is said to have `1 element`. A wrong item inside a list is reported
  // under the path of the list, without an index.
  const std::vector<ErrorCase> cases = {
      {"verification_only_methods", document({{"verification", "[verification]\nmethods = []\n"}}),
       "missing field `levels` @verification `[verification]`"},
      {"verification_empty", document({{"verification", "[verification]\n"}}),
       "missing field `methods` @verification `[verification]`"},
      {"lifecycle_only_default", document({{"lifecycle", "[lifecycle]\ndefault_state = \"D\"\n"}}),
       "missing field `states` @lifecycle `[lifecycle]`"},
      {"types_second_key", document({{"types", "[types]\nallowed = []\nextra = 1\n"}}),
       "unknown field `extra`, expected `allowed` @types `extra`"},
      {"types_key_in_other_case", document({{"types", "[types]\nAllowed = []\n"}}),
       "unknown field `Allowed`, expected `allowed` @types `Allowed`"},
      {"verification_unknown", document({{"verification", "[verification]\nmethod = []\n"}}),
       "unknown field `method`, expected one of `methods`, `levels`, `phases` "
       "@verification `method`"},
      {"lifecycle_unknown", document({{"lifecycle", "[lifecycle]\nstate = []\n"}}),
       "unknown field `state`, expected `states` or `default_state` @lifecycle `state`"},
      {"allowed_string", document({{"types", "[types]\nallowed = \"Functional\"\n"}}),
       "invalid type: string \"Functional\", expected a sequence @types.allowed "
       "`\"Functional\"`"},
      {"priority_level_integer", document({{"priority", "[priority]\nlevels = [\"High\", 2]\n"}}),
       "invalid type: integer `2`, expected a string @priority.levels `2`"},
      {"types_string", document({{"types", "types = \"Functional\"\n"}}),
       "invalid type: string \"Functional\", expected struct TypePolicy @types `\"Functional\"`"},
      {"criticality_datetime", document({{"criticality", "criticality = 2024-01-01\n"}}),
       "unknown field `$__toml_private_datetime`, expected `levels` @criticality `2024-01-01`"},
      {"verification_two_arrays", document({{"verification", "verification = [[], []]\n"}}),
       "invalid length 2, expected struct VerificationPolicy with 3 elements @verification "
       "`[[], []]`"},
      {"criticality_empty_array", document({{"criticality", "criticality = []\n"}}),
       "invalid length 0, expected struct CriticalityPolicy with 1 element @criticality `[]`"},
      {"lifecycle_both_wrong_reports_default_state",
       document({{"lifecycle", "[lifecycle]\nstates = 1\ndefault_state = 2\n"}}),
       "invalid type: integer `2`, expected a string @lifecycle.default_state `2`"},
  };
  testing::expect_errors(cases);
}

}  // namespace
}  // namespace vell::config
