// Looking up values and tables in an editable document.

#include <gtest/gtest.h>

#include "toml/editor.hpp"

namespace vell::toml {
namespace {

// Checks what lookups in an EditDocument return for one small text with a top-level value, a table
// made by a dotted key and a two-element array of tables. Most checks only read; the last test
// edits through the same kind of path to show that it reaches the same element.
constexpr const char* kLookupDoc = R"(id = "SYS-1"
trace.parents = ["SYS-0"]

[[verification.activities]]
id = "VA-1"

[[verification.activities]]
id = "VA-2"
)";

TEST(EditLookupTest, GetsTopLevelValues) {
  auto doc = EditDocument::parse(kLookupDoc);
  ASSERT_TRUE(doc);
  ASSERT_NE(doc->get("id"), nullptr);
  EXPECT_EQ(doc->get("id")->as_string()->text, "SYS-1");
  // `parents` exists under `trace`, and `get` does not search nested tables.
  EXPECT_EQ(doc->get("parents"), nullptr);
  EXPECT_EQ(doc->get("missing"), nullptr);
}

TEST(EditLookupTest, ArrayOfTablesStandsForItsLastElement) {
  auto doc = EditDocument::parse(kLookupDoc);
  ASSERT_TRUE(doc);
  const Table* last = doc->find_table({"verification", "activities"});
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->find("id")->as_string()->text, "VA-2");
  EXPECT_NE(doc->find_table({"trace"}), nullptr);
  // An empty path stands for the document root.
  EXPECT_NE(doc->find_table({}), nullptr);
  EXPECT_EQ(doc->find_table({"id"}), nullptr);
  EXPECT_EQ(doc->find_table({"approval"}), nullptr);
}

TEST(EditLookupTest, FindsArraysOfTables) {
  auto doc = EditDocument::parse(kLookupDoc);
  ASSERT_TRUE(doc);
  auto activities = doc->find_array_of_tables({"verification", "activities"});
  ASSERT_TRUE(activities);
  ASSERT_NE(*activities, nullptr);
  EXPECT_EQ((*activities)->items.size(), 2u);
  auto absent = doc->find_array_of_tables({"approval", "list"});
  // Nothing at the path is a success holding a null pointer; a failure means that something else
  // is there, as with the inline array `trace.parents` below.
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent, nullptr);
  EXPECT_FALSE(doc->find_array_of_tables({"trace", "parents"}));
}

TEST(EditLookupTest, EditsSetIntoTheLastElement) {
  auto doc = EditDocument::parse(kLookupDoc);
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->set_in({"verification", "activities"}, "status", "planned"));
  // The last element also ends the text, so the new key must appear at the very end.
  EXPECT_EQ(doc->text(), std::string(kLookupDoc) + "status = \"planned\"\n");
}

}  // namespace
}  // namespace vell::toml
