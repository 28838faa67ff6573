/*
 * Checks how a SourceLink is ordered, compared and printed as JSON. Two builders make the links:
 * bare() fills the three annotation fields, and attached() starts from it and adds a test with its
 * line and hash. The tests then vary single fields, so a failed comparison points at the field
 * concerned. JSON is compared as whole printed text, so key order and spacing count too.
 */
#include "core/scan/source_link.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "util/json_writer.hpp"

namespace vell::scan {
namespace {

std::string pretty_json(const SourceLink& link) {
  util::JsonWriter out(util::JsonStyle::kPretty);
  write_json(out, link);
  auto text = out.finish();
  // A writer error comes back as text starting with "failed: ", so the comparison fails and shows
  // the reason.
  return text ? *text : "failed: " + text.error();
}

SourceLink bare(std::string activity, std::string path, std::size_t line) {
  SourceLink link;
  link.activity = std::move(activity);
  link.path = std::move(path);
  link.line = line;
  return link;
}

SourceLink attached(std::string activity, std::string path, std::size_t line) {
  SourceLink link = bare(std::move(activity), std::move(path), line);
  link.test_name = "adds";
  link.test_line = line + 1;
  link.source_hash = "0123456789abcdef";
  return link;
}

TEST(SourceLinkTest, SortsFieldByFieldWithPathsComponentWise) {
  SourceLink plain = bare("ACT-1", "a.rs", 3);
  // As plain text a.rs would sort before a/b.rs, because '.' is below '/'. By components "a" is a
  // prefix of "a.rs", so nested comes first although its line is larger.
  SourceLink nested = bare("ACT-1", "a/b.rs", 9);
  SourceLink with_test = attached("ACT-1", "a.rs", 3);
  SourceLink with_case = plain;
  // A set but empty case name differs from an unset one and sorts after it.
  with_case.case_name = "";
  SourceLink with_alias = with_test;
  with_alias.aliases = {"Adds"};
  SourceLink grouped = with_test;
  // Aliases are compared before group: grouped has none, so it precedes with_alias although its
  // flag is set.
  grouped.group = true;
  SourceLink other_activity = bare("ACT-0", "z.rs", 1);

  std::vector<SourceLink> links = {grouped, with_alias, with_case,     with_test,
                                   plain,   nested,     other_activity};
  std::sort(links.begin(), links.end());
  const std::vector<SourceLink> expected = {other_activity, nested,  plain,     with_case,
                                            with_test,      grouped, with_alias};
  EXPECT_EQ(links, expected);
}

TEST(SourceLinkTest, EqualOnlyWhenEveryFieldIs) {
  SourceLink a = attached("ACT-1", "src/a.rs", 4);
  SourceLink b = a;
  EXPECT_EQ(a, b);
  b.aliases = {"shown"};
  EXPECT_NE(a, b);
  // Back to an equal copy, so the hash alone differs in the next check.
  b = a;
  b.source_hash = "fedcba9876543210";
  EXPECT_NE(a, b);
}

TEST(SourceLinkTest, JsonWithoutTestKeepsOnlyTheAnnotationKeys) {
  SourceLink link = bare("ACT-1", "src/a.rs", 7);
  EXPECT_EQ(pretty_json(link),
            "{\n  \"activity\": \"ACT-1\",\n  \"path\": \"src/a.rs\",\n  \"line\": 7,\n"
            "  \"test_name\": null\n}");
  // Set but empty is still written as "", while an unset case name leaves the key out.
  link.case_name = "";
  EXPECT_EQ(pretty_json(link),
            "{\n  \"activity\": \"ACT-1\",\n  \"path\": \"src/a.rs\",\n  \"line\": 7,\n"
            "  \"test_name\": null,\n  \"case\": \"\"\n}");
}

TEST(SourceLinkTest, JsonWithEveryFieldInDeclarationOrder) {
  SourceLink link = attached("ACT-1", "t/a_test.cc", 2);
  link.suite = "Math";
  link.case_name = "zero";
  link.aliases = {"Adds \"two\"", "Sums"};
  link.group = true;
  EXPECT_EQ(pretty_json(link),
            "{\n  \"activity\": \"ACT-1\",\n  \"path\": \"t/a_test.cc\",\n  \"line\": 2,\n"
            "  \"test_name\": \"adds\",\n  \"suite\": \"Math\",\n  \"case\": \"zero\",\n"
            "  \"aliases\": [\n    \"Adds \\\"two\\\"\",\n    \"Sums\"\n  ],\n"
            "  \"group\": true,\n  \"test_line\": 3,\n  \"source_hash\": \"0123456789abcdef\"\n}");
}

}  // namespace
}  // namespace vell::scan
