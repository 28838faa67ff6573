// Each edit primitive against golden before/after files: the after file shows
// exactly which bytes an edit writes, and nothing else may differ.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "toml/editor.hpp"

namespace vell::toml {
namespace {

// Applies an edit to a parsed `.before.toml` file and compares the resulting text byte for byte
// with the matching `.after.toml` file. The case table joins a name, which is both the file stem
// and the test's name, to an edit function. Each case runs twice: once from before to after, and
// once more on the after file, to see whether repeating the edit changes it.
const std::string kEditDir = std::string(VELL_TEST_DATA) + "/golden/toml/editor/edits/";

// Binary mode preserves the line ends that the CRLF cases depend on. A missing file reads as an
// empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

FreeValue date(int year, int month, int day) {
  DateTime value;
  value.kind = DateTimeKind::kLocalDate;
  value.date = LocalDate{year, month, day};
  return value;
}

using Edit = std::function<util::Expected<void, Error>(EditDocument&)>;

// Many cases share this edit, so what they vary is the starting document: where the key has to go,
// and how the file ends.
util::Expected<void, Error> set_hash(EditDocument& doc) {
  return doc.set("content_hash",
                 "v1:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
}

// What stamping a baseline does to one requirement file.
util::Expected<void, Error> stamp(EditDocument& doc) {
  // The table is ensured before its keys are set. ensure_table accepts a table that already
  // exists, which lets the stamp be repeated without changing the text.
  if (auto made = doc.ensure_table({"approval"}); !made) return made;
  if (auto at = doc.set_in({"approval"}, "baselined_at", date(2026, 12, 16)); !at) return at;
  return doc.set_in({"approval"}, "baselined_by", "Ada Lovelace");
}

// What appending a verification activity does to one requirement file.
util::Expected<void, Error> add_activity(EditDocument& doc) {
  // The parent table is ensured first, then one element is appended. Nothing looks for an existing
  // element with the same id, so running this twice leaves two of them.
  if (auto made = doc.ensure_table({"verification"}); !made) return made;
  return doc.append_array_table({"verification", "activities"},
                                {{"id", "VA-NEW-1"}, {"name", "Soak test"}});
}

struct EditCase {
  const char* name;
  Edit edit;
  // The default lets the cases that set keys leave this out; cases built on add_activity pass
  // false.
  bool idempotent = true;  // setting keys is; appending an array element never is
};

// A new case needs both a before and an after file under its name. The name must be unique and use
// letters, digits and underscores, since it becomes part of a test name.
const EditCase kCases[] = {
    {"hash_replace", set_hash},
    {"hash_add_before_header", set_hash},
    {"hash_add_no_header", set_hash},
    {"hash_add_no_final_newline", set_hash},
    {"hash_add_only_comments", set_hash},
    {"hash_add_comment_no_final_newline", set_hash},
    {"hash_add_crlf", set_hash},
    {"empty_document", set_hash},
    {"stamp_new_table", stamp},
    {"stamp_existing_table", stamp},
    {"stamp_inline_table", stamp},
    {"stamp_empty_inline_table", stamp},
    {"stamp_no_final_newline", stamp},
    {"activity_after_last", add_activity, false},
    {"activity_first", add_activity, false},
    {"activity_after_subtable", add_activity, false},
    {"activity_no_verification", add_activity, false},
    {"activity_crlf_no_final_newline", add_activity, false},
    {"dotted_table_key",
     [](EditDocument& doc) {
       return doc.set_in({"trace"}, "related", FreeArray{"SYS-FUNC-002", "SYS-FUNC-003"});
     }},
    {"bom_key_before_comments", set_hash},
    {"activity_implicit_verification", add_activity, false},
    {"unicode_quoted_key", [](EditDocument& doc) { return doc.set("größe", "≤ 10 mm"); }},
    {"replace_multiline_value",
     [](EditDocument& doc) { return doc.set("tags", FreeArray{"safety"}); }},
    {"value_kinds",
     [](EditDocument& doc) -> util::Expected<void, Error> {
       const KeyPath table = {"verification", "activities", "x"};
       // The strings are chosen for their quoting: one plain, one with double quotes, one with a
       // line break, and an array item with an apostrophe. The array's order is the order in which
       // the keys are set.
       const std::pair<const char*, FreeValue> values[] = {
           {"basic", "plain text"},          {"literal", "say \"hi\""}, {"multi", "two\nlines"},
           {"count", std::int64_t{-42}},     {"done", false},           {"empty", FreeArray{}},
           {"names", FreeArray{"a", "b's"}}, {"on", date(2026, 1, 2)},
       };
       for (const auto& [key, value] : values) {
         if (auto set = doc.set_in(table, key, value); !set) return set;
       }
       return {};
     }},
    {"first_key_after_table_comments", stamp},
    {"stamp_implicit_table", stamp},
    {"stamp_dotted_table", stamp},
    {"indented_table_key",
     [](EditDocument& doc) { return doc.set_in({"approval"}, "ecr_ids", FreeArray{"ECR-7"}); }},
};

class EditGolden : public testing::TestWithParam<EditCase> {};

TEST_P(EditGolden, MatchesAfterFile) {
  const EditCase& c = GetParam();
  const std::string before = read_file(kEditDir + c.name + ".before.toml");
  auto doc = EditDocument::parse(before);
  ASSERT_TRUE(doc) << doc.error().render();
  auto edited = c.edit(*doc);
  ASSERT_TRUE(edited) << edited.error().render();
  const std::string after_path = kEditDir + c.name + ".after.toml";
  // In update mode the result is written before the comparison reads it back, so the check passes
  // and the changed file itself has to be inspected. The temporary stream closes at the end of
  // this statement, so the text is on disk before read_file opens it.
  if (std::getenv("VELL_UPDATE_GOLDEN")) std::ofstream(after_path, std::ios::binary) << doc->text();
  EXPECT_EQ(doc->text(), read_file(after_path));
}

// Starts from the after file, where the edit has already been applied. Setting the same values
// again must leave each byte alone, while appending must change the text.
TEST_P(EditGolden, RepeatingASetChangesNothing) {
  const EditCase& c = GetParam();
  auto doc = EditDocument::parse(read_file(kEditDir + c.name + ".after.toml"));
  ASSERT_TRUE(doc) << doc.error().render();
  const std::string once = doc->text();
  ASSERT_TRUE(c.edit(*doc));
  if (c.idempotent) {
    EXPECT_EQ(doc->text(), once);
  } else {
    EXPECT_NE(doc->text(), once);
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, EditGolden, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EditCase>& param) {
                           // Names the test after its case instead of its index, so a failure
                           // points straight to its pair of files.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace vell::toml
