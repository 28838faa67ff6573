/*
 * Checks how the identification table is read, by name and by position, and which messages its
 * faults give. Accepted forms are compared with a record built by hand from the defaults, so
 * fields that a form leaves out are checked too.
 */
#include "core/config/identification_scheme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_test_support.hpp"

namespace vell::config {
namespace {

using testing::document;
using testing::ErrorCase;

// `identification` replaces the whole entry, so it must bring its own header or key, such as
// "[identification]\n".
IdentificationScheme read_scheme(const std::string& identification) {
  return testing::expect_config(document({{"identification", identification}})).identification;
}

TEST(IdentificationSchemeTest, Forms) {
  EXPECT_EQ(read_scheme("[identification]\n"), IdentificationScheme{});
  EXPECT_EQ(read_scheme("identification = {}\n"), IdentificationScheme{});
  EXPECT_EQ(read_scheme("identification = []\n"), IdentificationScheme{});

  // One element sets just id_pattern, the first position; the rest stay default.
  IdentificationScheme expected;
  expected.id_pattern = "^X";
  EXPECT_EQ(read_scheme("identification = [\"^X\"]\n"), expected);

  // Builds on the "^X" set above. An empty prefix and a padding of 0 are kept as given and do not
  // turn back into "REQ" and 4. The fifth element is ignored.
  expected.id_separator = "_";
  expected.prefix = "";
  expected.zero_padding = 0;
  EXPECT_EQ(read_scheme("identification = [\"^X\", \"_\", \"\", 0, \"ignored\"]\n"), expected);

  // An empty pattern counts as present. The padding is the largest 64-bit value, which reading
  // accepts although compiling a derived pattern would refuse it.
  expected = IdentificationScheme{};
  expected.id_pattern = "";
  expected.zero_padding = 18446744073709551615u;
  EXPECT_EQ(
      read_scheme("[identification]\nid_pattern = \"\"\nzero_padding = 18446744073709551615\n"),
      expected);
}

TEST(IdentificationSchemeTest, ReadingErrors) {
  const std::string four = "one of `id_pattern`, `id_separator`, `prefix`, `zero_padding`";
  // Numbers fail in two ways: -1 is an "invalid value", while 18446744073709551616, one past the
  // 64-bit range, is an "invalid type" reported as i128.
  const std::vector<ErrorCase> cases = {
      {"missing_table", document({{"identification", std::nullopt}}),
       "missing field `identification` @ ``"},
      {"negative_padding", document({{"identification", "[identification]\nzero_padding = -1\n"}}),
       "invalid value: integer `-1`, expected usize @identification.zero_padding `-1`"},
      {"padding_beyond_u64",
       document({{"identification", "[identification]\nzero_padding = 18446744073709551616\n"}}),
       "invalid type: integer `18446744073709551616` as i128, expected usize "
       "@identification.zero_padding `18446744073709551616`"},
      {"padding_string", document({{"identification", "[identification]\nzero_padding = \"4\"\n"}}),
       "invalid type: string \"4\", expected usize @identification.zero_padding `\"4\"`"},
      {"unknown_key", document({{"identification", "[identification]\npattern = \"x\"\n"}}),
       "unknown field `pattern`, expected " + four + " @identification `pattern`"},
      {"datetime", document({{"identification", "identification = 2024-01-01\n"}}),
       "unknown field `$__toml_private_datetime`, expected " + four +
           " @identification `2024-01-01`"},
      {"string", document({{"identification", "identification = \"REQ\"\n"}}),
       "invalid type: string \"REQ\", expected struct IdentificationScheme @identification "
       "`\"REQ\"`"},
  };
  testing::expect_errors(cases);
}

}  // namespace
}  // namespace vell::config
