// A dotted key path points at the deepest key along it that the file has.

#include <gtest/gtest.h>

#include <string>

#include "toml/editor.hpp"

namespace vell::toml {
namespace {

constexpr const char* kKeySpanDoc = R"(id = "SYS-1"
trace.parents = ["SYS-0"]
approval = { baselined_by = "Ada", dates = { at = 2026-01-02 } }

[verification]
method = "test"

[[verification.activities]]
id = "VA-1"

["odd key"]
"inner.dot" = 1

[a.b.c]
x = 1
)";

struct KeyCase {
  const char* path;
  const char* expected;  // text at the span, or nullptr for no span
  std::size_t line;      // line of the span, from 1
};

const KeyCase kKeyCases[] = {
    {"id", "id", 1},
    {"trace.parents", "parents", 2},
    {"trace.satisfies", "trace", 2},
    {"trace", "trace", 2},
    {"approval.baselined_by", "baselined_by", 3},
    {"approval.dates.at", "at", 3},
    {"approval.approved_by", "approval", 3},
    {"verification.method", "method", 6},
    {"verification.owner", "verification", 5},
    // An array of tables is not walked into: the array key is the deepest.
    {"verification.activities", "activities", 8},
    {"verification.activities.id", "activities", 8},
    {"id.more", "id", 1},
    {"odd key", "\"odd key\"", 11},
    {"a.b.c.x", "x", 15},
    {"a.b", "b", 14},
    {"missing", nullptr, 0},
    {"missing.id", nullptr, 0},
    {"", nullptr, 0},
};

class KeySpan : public testing::TestWithParam<KeyCase> {};

TEST_P(KeySpan, FindsDeepestExistingKey) {
  const KeyCase& c = GetParam();
  auto doc = EditDocument::parse(kKeySpanDoc);
  ASSERT_TRUE(doc) << doc.error().render();
  const auto span = doc->key_span(c.path);
  if (c.expected == nullptr) {
    EXPECT_FALSE(span.has_value());
    return;
  }
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(doc->text().substr(span->begin, span->size()), c.expected);
  EXPECT_EQ(locate(doc->text(), span->begin).line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Paths, KeySpan, testing::ValuesIn(kKeyCases));

TEST(KeySpanTest, FollowsEditsOfTheDocument) {
  auto doc = EditDocument::parse("[trace]\nparents = []\n");
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->set("id", "SYS-1"));
  const auto span = doc->key_span("trace.parents");
  ASSERT_TRUE(span.has_value());
  EXPECT_EQ(locate(doc->text(), span->begin).line, 4u);
}

}  // namespace
}  // namespace vell::toml
