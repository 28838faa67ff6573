// Edits that cannot be made fail with a message and leave the text as it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "toml/editor.hpp"

namespace vell::toml {
namespace {

using Edit = std::function<util::Expected<void, Error>(EditDocument&)>;

// Drives edits that an EditDocument refuses and checks that a refusal changes nothing. A row pairs
// a starting text that parses with a callable edit and the exact message expected. The
// parameterised test parses the text, runs the edit on the document, then compares the message and
// the text left behind. Two standalone tests look at positions instead: one where parsing itself
// fails, one where an edit fails because a value stands in the way.
struct EditFailCase {
  const char* name;
  const char* text;
  Edit edit;
  const char* message;
};

const EditFailCase kEditFailCases[] = {
    {"value_over_header_table", "[verification]\nmethod = \"test\"\n",
     [](EditDocument& d) { return d.set("verification", "x"); },
     "`verification` is a table and cannot take a value"},
    {"value_over_array_of_tables", "[[activity]]\nid = \"VA-1\"\n",
     [](EditDocument& d) { return d.set("activity", "x"); },
     "`activity` is a table and cannot take a value"},
    {"value_over_dotted_table", "trace.parents = []\n",
     [](EditDocument& d) { return d.set("trace", "x"); },
     "`trace` is a table and cannot take a value"},
    {"key_in_missing_table", "id = 1\n",
     [](EditDocument& d) { return d.set_in({"approval"}, "baselined_by", "Ada"); },
     "no table `approval`"},
    {"key_in_missing_nested_table", "[a]\n",
     [](EditDocument& d) {
       // `[a]` exists, so the message stops at `a.b`, the first table along the path that is not
       // there, instead of giving the whole path `a.b.c`.
       return d.set_in({"a", "b", "c"}, "k", "v");
     },
     "no table `a.b`"},
    {"key_in_value", "approval = \"2025-01-01\"\n",
     [](EditDocument& d) { return d.set_in({"approval"}, "baselined_by", "Ada"); },
     "`approval` is not a table"},
    {"table_under_value", "approval = 1\n",
     [](EditDocument& d) {
       return d.ensure_table({"approval", "x"});
     },
     "`approval` is not a table"},
    {"table_inside_inline_table", "approval = {}\n",
     [](EditDocument& d) {
       // Unlike `approval = 1` above, `{}` is a table, so the refusal is about its inline form and
       // names the full path of the table to be added.
       return d.ensure_table({"approval", "x"});
     },
     "cannot add table `approval.x` inside an inline table"},
    {"array_element_in_inline_table", "verification = { method = \"test\" }\n",
     [](EditDocument& d) {
       return d.append_array_table({"verification", "activities"}, {});
     },
     "cannot add an array of tables to inline table `verification`"},
    {"array_element_to_inline_array", "[verification]\nactivities = []\n",
     [](EditDocument& d) {
       // An empty `[]` is still an inline array; having no elements does not let it take `[[...]]`
       // elements.
       return d.append_array_table({"verification", "activities"}, {});
     },
     "`verification.activities` is not an array of tables"},
    {"array_element_to_table", "[verification.activities]\n",
     [](EditDocument& d) {
       return d.append_array_table({"verification", "activities"}, {});
     },
     "`verification.activities` is not an array of tables"},
    {"array_at_root", "id = 1\n", [](EditDocument& d) { return d.append_array_table({}, {}); },
     "the document root is not an array"},
};

class FailingEdit : public testing::TestWithParam<EditFailCase> {};

TEST_P(FailingEdit, ReportsAndKeepsText) {
  const EditFailCase& c = GetParam();
  auto doc = EditDocument::parse(c.text);
  ASSERT_TRUE(doc) << doc.error().render();
  auto result = c.edit(*doc);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, c.message);
  // Comparing with the input catches an edit that changes part of the text before it fails.
  EXPECT_EQ(doc->text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Edits, FailingEdit, testing::ValuesIn(kEditFailCases),
                         [](const testing::TestParamInfo<EditFailCase>& param) {
                           // GoogleTest accepts letters, digits and underscores in these names and
                           // needs them unique, so a new row's `name` must follow both rules.
                           return std::string(param.param.name);
                         });

TEST(EditDocumentTest, TextThatDoesNotParseIsAnErrorWithItsPlace) {
  auto doc = EditDocument::parse("id = \"SYS-1\"\ntitle = \n");
  ASSERT_FALSE(doc);
  ASSERT_TRUE(doc.error().span.has_value());
  EXPECT_EQ(locate("id = \"SYS-1\"\ntitle = \n", doc.error().span->begin).line, 2u);
}

TEST(EditDocumentTest, ValueErrorPointsAtTheValue) {
  const std::string text = "id = 1\napproval = \"x\"\n";
  auto doc = EditDocument::parse(text);
  ASSERT_TRUE(doc);
  auto result = doc->set_in({"approval"}, "k", "v");
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().span.has_value());
  // The span takes in the quotes and leaves out the key: here it is bytes 18 to 21, end excluded.
  EXPECT_EQ(text.substr(result.error().span->begin, result.error().span->size()), "\"x\"");
}

}  // namespace
}  // namespace vell::toml
