#include "cli/output/lines.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "golden.hpp"

namespace vell::cli {
namespace {

// Every line form once, in one text, so a golden file shows them side by side.
std::string all_lines(bool styled) {
  std::vector<SuccessDetail> details = {
      {"path", ".vell/requirements/SYS/SYS-001.toml"},
      {"exactly-twenty-chars", "v"},
      {"a label longer than twenty", "v"},
  };
  return format_success("Created SYS-001", details, styled) +
         format_success("Nothing to do", {}, styled) + format_failure("no such rule", styled) +
         format_warning("no commit to record it against", styled) +
         format_section("Downstream", "(depend on a changed item; review them)", styled) +
         format_section("Links", "", styled) + format_lint_summary(0, 0, 0, styled) +
         format_lint_summary(1, 1, 5, styled) + format_lint_summary(2, 3, 40, styled);
}

TEST(Lines, PlainTextMatchesTheGolden) {
  EXPECT_EQ(all_lines(false), testing::golden("lines_plain.txt"));
}

TEST(Lines, StyledTextMatchesTheGolden) {
  EXPECT_EQ(all_lines(true), testing::golden("lines_styled.txt"));
}

struct JsonErrorCase {
  std::string message;
  bool usage;
  std::string expected;
};

class JsonErrorLine : public ::testing::TestWithParam<JsonErrorCase> {};

TEST_P(JsonErrorLine, IsOneCompactLine) {
  EXPECT_EQ(format_json_error(GetParam().message, GetParam().usage), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, JsonErrorLine,
    ::testing::Values(
        JsonErrorCase{"unknown rule `VL999`", true,
                      "{\"error\":{\"kind\":\"usage\",\"message\":\"unknown rule `VL999`\"}}\n"},
        JsonErrorCase{"say \"hi\"\\\nthere", false,
                      "{\"error\":{\"kind\":\"error\",\"message\":\"say \\\"hi\\\"\\\\\\nthere\"}}"
                      "\n"}));

}  // namespace
}  // namespace vell::cli
