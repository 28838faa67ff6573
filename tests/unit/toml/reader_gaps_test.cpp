// Reader and parser cases that the main tables leave out: a record without
// fields, and key paths far deeper than any array or inline-table nesting.

#include <gtest/gtest.h>

#include <string>

#include "toml/codec.hpp"
#include "toml/editor.hpp"
#include "toml/parser.hpp"
#include "unit/toml/codec_fixtures.hpp"

namespace gaps {

struct NoFields {
  bool operator==(const NoFields&) const = default;
};

inline const vell::toml::RecordDescription<NoFields>& describe(vell::toml::Tag<NoFields>) {
  static const auto d = vell::toml::RecordBuilder<NoFields>("NoFields").build();
  return d;
}

}  // namespace gaps

namespace vell::toml {
namespace {

TEST(ReaderGaps, RecordWithoutFieldsNamesTheKeyAndSaysThereAreNone) {
  EXPECT_TRUE(read_document<gaps::NoFields>("").has_value());
  EXPECT_TRUE(read_document<gaps::NoFields>("# only a comment\n").has_value());

  auto read = read_document<gaps::NoFields>("\nzeta = 1\nalpha = 2\n");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, "unknown field `alpha`, there are no fields");
  ASSERT_TRUE(read.error().span.has_value());
  const Position at = locate("\nzeta = 1\nalpha = 2\n", read.error().span->begin);
  EXPECT_EQ(at.line, 3u);
  EXPECT_EQ(at.column, 1u);
}

// Dotted keys and headers nest tables without any bracket, so the bracket
// limit does not bound them; a long key would otherwise run the parser's
// callers (reader, writers, destructors) out of stack.
std::string dotted(std::size_t segments) {
  std::string key = "k";
  key.reserve(segments * 2);
  for (std::size_t i = 1; i < segments; ++i) key += ".k";
  return key;
}

TEST(ParserGaps, KeysNestTablesAtMostToTheLimit) {
  // A header makes a table per segment; a pair's key one per segment but its last.
  const std::size_t n = kMaxKeyNesting;
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {dotted(n + 1) + " = 1\n", true},
      {dotted(n + 2) + " = 1\n", false},
      {"[" + dotted(n) + "]\n", true},
      {"[" + dotted(n + 1) + "]\n", false},
      {"[[" + dotted(n + 1) + "]]\n", false},
      // A header's tables and a pair's tables add up.
      {"[a.b]\n" + dotted(n - 1) + " = 1\n", true},
      {"[a.b]\n" + dotted(n) + " = 1\n", false},
      // So do the dotted keys of nested inline tables.
      {"x = { y.z = { " + dotted(n) + " = 1 } }\n", true},
      {"x = { y.z = { " + dotted(n + 1) + " = 1 } }\n", false},
      // The count starts afresh for each pair.
      {"x = { " + dotted(n + 1) + " = 1 }\n" + dotted(n + 1) + " = 2\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const auto document = parse(c.text);
    ASSERT_EQ(document.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(document.error().message, "keys nest tables deeper than 128 levels");
    }
  }
}

TEST(ParserGaps, VeryLongDottedKeysFailWithASpan) {
  const std::string key = dotted(200000);
  const std::string texts[] = {
      key + " = 1\n",
      "[" + key + "]\n",
      "[[" + key + "]]\n",
      "x = { " + key + " = 1 }\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    const auto document = parse(text);
    ASSERT_FALSE(document.has_value());
    ASSERT_TRUE(document.error().span.has_value());
    EXPECT_LE(document.error().span->end, text.size());
    EXPECT_FALSE(read_document<fixture::Top>("schema_version = 1\ntitle = \"t\"\n[custom]\n" + text)
                     .has_value());
    EXPECT_FALSE(EditDocument::parse(text).has_value());
  }
}

}  // namespace
}  // namespace vell::toml
