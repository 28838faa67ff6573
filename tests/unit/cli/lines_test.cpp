/*
 * Checks the text of each kind of output line. Most forms are joined into one string and compared
 * with a plain and a styled golden file; small rules such as plurals and JSON escaping have direct
 * tests.
 */
#include "cli/output/lines.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "golden.hpp"

namespace vell::cli {
namespace {

// Every line form once, in one text, so a golden file shows them side by side.
std::string all_lines(bool styled) {
  // The labels lie below, at and above twenty characters, so the golden files show what happens to
  // the padding at that limit.
  std::vector<SuccessDetail> details = {
      {"path", ".vell/requirements/SYS/SYS-001.toml"},
      {"exactly-twenty-chars", "v"},
      {"a label longer than twenty", "v"},
  };
  // The order here is the order in both golden files, so adding or moving a form means updating
  // both. The two counts are parts of a line, so the line feed is added by hand.
  return format_success("Created SYS-001", details, styled) +
         format_success("Nothing to do", {}, styled) + format_failure("no such rule", styled) +
         format_warning("no commit to record it against", styled) +
         format_section("Downstream", "(depend on a changed item; review them)", styled) +
         format_section("Links", "", styled) + format_lint_summary(0, 0, 0, styled) +
         format_lint_summary(1, 1, 5, styled) + format_lint_summary(2, 3, 40, styled) +
         format_row("REQ-SYS-0001  Boot time", styled) + format_row("GONE-9", styled) + "counts " +
         format_count(0, styled) + " " + format_count(3, styled) + "\n";
}

TEST(Lines, PlainTextMatchesTheGolden) {
  EXPECT_EQ(all_lines(false), testing::golden("lines_plain.txt"));
}

TEST(Lines, StyledTextMatchesTheGolden) {
  EXPECT_EQ(all_lines(true), testing::golden("lines_styled.txt"));
}

TEST(Lines, PluralAddsAnSUnlessTheCountIsOne) {
  EXPECT_EQ(plural(0, "need"), "0 needs");
  EXPECT_EQ(plural(1, "need"), "1 need");
  EXPECT_EQ(plural(2, "requirement"), "2 requirements");
}

// A null title gives the bare id, while an empty title still gets the two separating spaces.
TEST(Lines, ItemRowTextIsIdAndTitleOrTheIdAlone) {
  const std::string title = "Boot time";
  const std::string empty;
  EXPECT_EQ(item_row_text("REQ-1", &title), "REQ-1  Boot time");
  EXPECT_EQ(item_row_text("REQ-1", &empty), "REQ-1  ");
  EXPECT_EQ(item_row_text("GONE-9", nullptr), "GONE-9");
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

// The usage flag selects the "kind" value. Quotes, backslashes and line feeds in the message are
// escaped, so the only real line feed is the one that ends the output.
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
