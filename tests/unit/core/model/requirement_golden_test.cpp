// Requirement documents against their golden texts: each case reads a hand-written file (keys
// out of order, dates as TOML dates, inline tables) and must write the pretty and plain
// documents and, where given, the JSON form byte for byte; what was written must read back equal.

#include <gtest/gtest.h>

#include <string>

#include "core/model/requirement_document.hpp"
#include "golden.hpp"
#include "util/json_writer.hpp"

namespace vell::model {
namespace {

using testing::read_golden;

// Cases with has_json false have their JSON form left unchecked, so they need no .json file.
struct GoldenCase {
  const char* name;
  bool has_json;
};

constexpr GoldenCase kCases[] = {
    {"minimal", true},          {"every_group", true},  {"external_only", false},
    {"empty_groups", true},     {"custom", true},       {"custom_tables_only", false},
    {"parameter_table", false}, {"text_styles", false},
};

std::string golden(const std::string& name, const std::string& suffix) {
  return read_golden("requirement/" + name + suffix);
}

class RequirementGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RequirementGolden, WritesGoldenTextsAndReadsThemBack) {
  const std::string name = GetParam().name;
  const std::string input = golden(name, ".in.toml");
  // read_golden reports no error for a file it cannot open and returns empty text. Without this
  // check a misspelt name would show up as a confusing parse failure.
  ASSERT_FALSE(input.empty()) << "missing input for " << name;

  auto record = read_requirement(input);
  ASSERT_TRUE(record.has_value()) << record.error().render();

  const std::string pretty = write_requirement_toml(*record);
  const std::string plain = write_requirement_toml_compact(*record);
  EXPECT_EQ(pretty, golden(name, ".pretty.toml"));
  EXPECT_EQ(plain, golden(name, ".plain.toml"));
  if (GetParam().has_json) {
    // The golden file ends in a line feed, which the JSON writer does not add.
    EXPECT_EQ(testing::pretty_json(*record) + "\n", golden(name, ".json"));
  }

  for (const std::string& written : {pretty, plain}) {
    auto again = read_requirement(written);
    ASSERT_TRUE(again.has_value()) << again.error().render();
    EXPECT_EQ(*again, *record);
    // Writing the pretty form again from either text has to give the first pretty text. For the
    // plain text this shows that the simpler layout loses nothing the pretty one needs.
    EXPECT_EQ(write_requirement_toml(*again), pretty);
  }
}

// Nesting may change the indentation and nothing else, so the expected text is built from the
// golden file of the record alone.
TEST(RequirementJson, IsTheSameObjectAtAnyDepth) {
  auto record = read_requirement(golden("minimal", ".in.toml"));
  ASSERT_TRUE(record.has_value()) << record.error().render();
  util::JsonWriter out(util::JsonStyle::kPretty);
  out.begin_object();
  out.key("item");
  write_json(out, *record);
  out.end_object();
  auto text = out.finish();
  ASSERT_TRUE(text.has_value()) << text.error();

  // The top-level object, each line but the first indented by one more level.
  std::string expected = "{\n  \"item\": ";
  const std::string alone = golden("minimal", ".json");
  // Copies the golden text line by line, and relies on its ending in a line feed so that find()
  // succeeds and `at` moves forward. For "{\n}\n" the first round adds "{" and a line feed, the
  // second adds "  }" without one, because end + 1 is then 4, the size. The closing lines after
  // the loop supply that line feed.
  for (std::size_t at = 0; at < alone.size();) {
    const std::size_t end = alone.find('\n', at);
    if (at != 0) expected += "  ";
    expected += alone.substr(at, end - at);
    if (end + 1 < alone.size()) expected += "\n";
    at = end + 1;
  }
  expected += "\n}";
  EXPECT_EQ(*text, expected);
}

TEST(RequirementClone, CopiesAreIndependent) {
  auto record = read_requirement(golden("every_group", ".in.toml"));
  ASSERT_TRUE(record.has_value()) << record.error().render();
  // An ordinary copy taken before any change serves as the reference for both the clone and the
  // source.
  const Requirement original = *record;
  Requirement copy = record->clone();
  EXPECT_EQ(copy, original);

  // The changes reach a plain field, nested lists, an optional group, a free value and the custom
  // table, so storage shared at any of these places would show in the source. The [0] accesses and
  // the approval need an input file that fills those groups.
  copy.content_hash = copy.compute_content_hash();
  copy.trace.parents.clear();
  copy.verification.activities[0].evidence.push_back("more");
  copy.approval->approved_by.clear();
  copy.parameters[0].value = toml::FreeValue("changed");
  copy.custom["team"] = toml::FreeValue(1);
  EXPECT_EQ(*record, original);
  // Compares with a literal as well, because the check above would still pass if source and
  // reference had changed together.
  EXPECT_EQ(record->content_hash, std::optional<std::string>("not-a-hash"));
}

INSTANTIATE_TEST_SUITE_P(Documents, RequirementGolden, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vell::model
