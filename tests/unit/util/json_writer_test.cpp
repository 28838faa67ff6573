/*
 * Checks the streaming JSON writer and the JsonValue tree that can be written through it. Most
 * tests drive a JsonWriter through begin, key, value and end calls and compare the text from
 * finish(), either with a literal or with a golden file. Errors made along the way are not raised
 * by the call that causes them but come out of finish(), so several tests write on after a mistake
 * and look at the result only at the end.
 */
#include "util/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace vell::util {
namespace {

std::string golden(const std::string& name) {
  // Binary mode keeps the bytes as stored. A file that cannot be opened yields an empty string,
  // which fails the comparison because the tests add a newline to their text.
  std::ifstream in(std::string(VELL_TEST_DATA) + "/golden/util/" + name, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A document touching every kind of value, nesting and both empty containers.
void write_sample(JsonWriter& w) {
  // The golden files hold these entries in this order, so a change here needs both of them
  // changed.
  w.begin_object();
  w.entry("name", "vell");
  w.key("count");
  // The lowest signed and, below, the highest unsigned 64-bit value: no single 64-bit type holds
  // both, so each sign needs its own path through integer().
  w.integer(std::numeric_limits<std::int64_t>::min());
  w.key("big");
  w.integer(std::numeric_limits<std::uint64_t>::max());
  w.key("ratio");
  w.floating(5.0);
  w.key("huge");
  w.floating(1e16);
  w.key("missing");
  // JSON has no form for NaN.
  w.floating(std::nan(""));
  w.key("flags");
  w.begin_array();
  w.boolean(true);
  w.boolean(false);
  w.null();
  w.end_array();
  w.key("empty_object");
  w.begin_object();
  w.end_object();
  w.key("empty_array");
  w.begin_array();
  w.end_array();
  w.key("nested");
  w.begin_array();
  w.begin_object();
  w.key("kind");
  w.string("requirement");
  w.key("ids");
  w.begin_array();
  w.string("A-1");
  w.end_array();
  w.end_object();
  w.end_array();
  w.end_object();
}

TEST(JsonWriter, PrettyLayoutMatchesGolden) {
  JsonWriter w;
  write_sample(w);
  const auto text = w.finish();
  ASSERT_TRUE(text.has_value()) << text.error();
  // finish() ends without a newline while the golden file has one.
  EXPECT_EQ(*text + "\n", golden("pretty.json"));
}

TEST(JsonWriter, CompactLayoutMatchesGolden) {
  JsonWriter w(JsonStyle::kCompact);
  write_sample(w);
  const auto text = w.finish();
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text + "\n", golden("compact.json"));
}

// Starting at depth 2 with two spaces a level, the key sits at depth 3 (6 spaces), the element at
// depth 4 (8) and the closing brace at depth 2 (4). The opening brace gets no indent, so the text
// can follow a key already written.
TEST(JsonWriter, EmbeddedAtDepthIndentsNestedLinesOnly) {
  JsonWriter w(JsonStyle::kPretty, 2);
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.integer(1);
  w.end_array();
  w.end_object();
  EXPECT_EQ(*w.finish(), "{\n      \"a\": [\n        1\n      ]\n    }");
}

TEST(JsonWriter, ErrorObjectInCompactForm) {
  JsonWriter w(JsonStyle::kCompact);
  w.begin_object();
  w.key("error");
  w.begin_object();
  w.entry("kind", "usage");
  w.entry("message", "bad \"arg\"");
  w.end_object();
  w.end_object();
  EXPECT_EQ(*w.finish(), R"({"error":{"kind":"usage","message":"bad \"arg\""}})");
}

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain", "\"plain\""},
      {"a\\b", R"("a\\b")"},
      {"q\"q", R"("q\"q")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"\x7f", "\"\x7f\""},
      {"/", "\"/\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.input);
    EXPECT_EQ(out, c.expected) << c.input;
  }
}

TEST(JsonWriter, ScalarsAtTopLevel) {
  struct Case {
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*write)(JsonWriter&);
    const char* expected;
  };
  const std::vector<Case> cases = {
      {[](JsonWriter& w) { w.integer(-42); }, "-42"},
      {[](JsonWriter& w) { w.integer(std::uint64_t{18446744073709551615u}); },
       "18446744073709551615"},
      {[](JsonWriter& w) { w.floating(-0.0); }, "-0.0"},
      {[](JsonWriter& w) { w.floating(1.5e-7); }, "1.5e-7"},
      {[](JsonWriter& w) { w.floating(-std::numeric_limits<double>::infinity()); }, "null"},
      {[](JsonWriter& w) { w.boolean(false); }, "false"},
      {[](JsonWriter& w) { w.null(); }, "null"},
      {[](JsonWriter& w) { w.string(""); }, "\"\""},
      {[](JsonWriter& w) {
         w.begin_object();
         w.end_object();
       },
       "{}"},
      {[](JsonWriter& w) {
         w.begin_array();
         w.end_array();
       },
       "[]"},
  };
  for (const Case& c : cases) {
    JsonWriter w;
    c.write(w);
    EXPECT_EQ(*w.finish(), c.expected);
  }
}

// Paths are treated more strictly than strings: an invalid byte is not replaced but makes finish()
// return an error and no text. Later calls are still accepted, including a second bad path.
TEST(JsonWriter, InvalidUtf8PathFailsTheWholeDocument) {
  JsonWriter w;
  w.begin_object();
  w.key("path");
  w.path("dir/\xFF.toml");
  w.key("later");
  // The literal is split because b, a and d are hex digits and would otherwise be read as part of
  // the \xC0 escape.
  w.path(
      "also\xC0"
      "bad");
  w.end_object();
  EXPECT_TRUE(w.failed());
  const auto text = w.finish();
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), "path contains invalid UTF-8 characters");
}

TEST(JsonWriter, ValidPathIsWrittenAsString) {
  JsonWriter w(JsonStyle::kCompact);
  w.begin_array();
  w.path("./r\xC3\xA9q/a b.toml");
  w.end_array();
  EXPECT_EQ(*w.finish(), "[\"./r\xC3\xA9q/a b.toml\"]");
}

// The rows are, in order: an object left open, an end without a begin, a key outside an object, a
// value without a key, a key without a value, and two values at the top level.
TEST(JsonWriter, MisuseIsReportedNotFatal) {
  struct Case {
    void (*write)(JsonWriter&);
  };
  const std::vector<Case> cases = {
      {[](JsonWriter& w) { w.begin_object(); }},
      {[](JsonWriter& w) { w.end_array(); }},
      {[](JsonWriter& w) { w.key("x"); }},
      {[](JsonWriter& w) {
        w.begin_object();
        w.integer(1);
        w.end_object();
      }},
      {[](JsonWriter& w) {
        w.begin_object();
        w.key("x");
        w.end_object();
      }},
      {[](JsonWriter& w) {
        w.integer(1);
        w.integer(2);
      }},
  };
  for (const Case& c : cases) {
    JsonWriter w;
    c.write(w);
    EXPECT_FALSE(w.finish().has_value());
  }
}

// Order follows the bytes, not the alphabet or the order of insertion: `B` (0x42) comes before `a`
// (0x61), `a-b` (0x2D) before `a/b` (0x2F), and the accented letter last because its first byte is
// 0xC3.
TEST(JsonValue, ObjectsWriteKeysInBytewiseOrder) {
  JsonValue root = JsonValue::object();
  root.set("b", 1);
  root.set("a", JsonValue::array());
  root.set("B", "upper");
  root.set("\xC3\xA9", true);
  root.set("a-b", nullptr);
  root.set("a/b", 2.5);
  JsonValue list = JsonValue::array();
  list.push_back(std::uint64_t{7});
  list.push_back(JsonValue::object());
  list.push_back(std::nan(""));
  root.set("list", std::move(list));
  root.set("b", -1);  // replaces the earlier entry
  EXPECT_EQ(to_json_text(root, JsonStyle::kCompact),
            "{\"B\":\"upper\",\"a\":[],\"a-b\":null,\"a/b\":2.5,\"b\":-1,"
            "\"list\":[7,{},null],\"\xC3\xA9\":true}");
  EXPECT_EQ(to_json_text(JsonValue::array()), "[]");
}

// The value takes its indent from the writer's current depth: `k` is inside two objects and gets 4
// spaces, its elements 6.
TEST(JsonValue, WrittenInsideAStreamAtAnyDepth) {
  JsonValue inner = JsonValue::object();
  inner.set("k", JsonValue::Array{1, "two"});
  JsonWriter w;
  w.begin_object();
  w.key("value");
  w.value(inner);
  w.end_object();
  EXPECT_EQ(*w.finish(), "{\n  \"value\": {\n    \"k\": [\n      1,\n      \"two\"\n    ]\n  }\n}");
}

}  // namespace
}  // namespace vell::util
