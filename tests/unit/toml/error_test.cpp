// Rendering of errors: the caret excerpt for errors with a source and a span,
// the message and key path otherwise.

#include "toml/error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vell::toml {
namespace {

std::string golden(const std::string& name) {
  const auto path = std::filesystem::path(VELL_TEST_DATA) / "golden" / "toml" / "render" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string nine_lines() {
  std::string text;
  for (int i = 0; i < 9; ++i) text += "a" + std::to_string(i) + " = 0\n";
  return text;
}

struct RenderCase {
  const char* golden;
  std::string source;
  Span span;
  const char* message;
};

class RenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, MatchesGolden) {
  const RenderCase& c = GetParam();
  Error error = Error::at(c.message, c.span, c.source);
  error.key_path = {"ignored", "here"};  // the excerpt form never shows the key path
  EXPECT_EQ(error.render(), golden(c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    Golden, RenderTest,
    testing::Values(
        RenderCase{"empty_document.txt", "", {0, 0}, "missing field `id`"},
        // Columns and carets count characters, not bytes.
        RenderCase{"multibyte_line.txt",
                   "id = 1\ntitle = \"Größe\"\n",
                   {15, 24},
                   "invalid type: string \"Größe\", expected u32"},
        RenderCase{"past_the_end.txt", "a = 1", {8, 9}, "unexpected end"},
        RenderCase{
            "past_the_end_after_newline.txt", "a = 1\nb = [1,\n", {14, 14}, "unexpected end"},
        RenderCase{"crlf.txt", "a = 1\r\nb = tru\r\nc = 2\r\n", {11, 14}, "invalid value"},
        RenderCase{"span_cut_at_line_end.txt",
                   "a = \"\"\"x\ny\n",
                   {4, 11},
                   "unterminated multi-line basic string"},
        RenderCase{"two_digit_line.txt", nine_lines() + "x = 1\n", {67, 68}, "duplicate key"}),
    [](const testing::TestParamInfo<RenderCase>& param) {
      std::string name = param.param.golden;
      return name.substr(0, name.find('.'));
    });

TEST(ErrorRender, WithoutSourceGivesMessageAndKeyPath) {
  struct Case {
    std::vector<std::string> key_path;
    bool with_span;
    const char* expected;
  };
  const Case cases[] = {
      {{}, false, "missing field `id`\n"},
      {{"verification", "method"}, false, "missing field `id`\nin `verification.method`\n"},
      {{"a"}, true, "missing field `id`\nin `a`\n"},  // a span alone is not enough
  };
  for (const Case& c : cases) {
    Error error = Error::at("missing field `id`");
    error.key_path = c.key_path;
    if (c.with_span) error.span = Span{0, 1};
    EXPECT_EQ(error.render(), c.expected);
  }
}

TEST(ErrorLocate, CountsLinesAndCharacters) {
  struct Case {
    std::string text;
    std::size_t offset;
    Position expected;
  };
  const Case cases[] = {
      {"", 0, {1, 1}},          // empty text: the column follows the offset
      {"", 4, {1, 5}},          //
      {"ab\ncd", 3, {2, 1}},    // first byte after a line feed
      {"ab\ncd", 4, {2, 2}},    //
      {"ä\nöü x", 8, {2, 4}},   // columns count characters
      {"ab\r\ncd", 4, {2, 1}},  // CRLF ends a line at its line feed
      {"ab", 2, {1, 3}},        // at the end
      {"ab", 5, {1, 6}},        // beyond it
      {"ab\n", 3, {2, 1}},      // just past a final line feed: the empty line after it
      {"ab\n", 6, {2, 4}},      // beyond it: that line, one column per byte beyond
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locate(c.text, c.offset), c.expected) << c.text << " @" << c.offset;
  }
}

}  // namespace
}  // namespace vell::toml
