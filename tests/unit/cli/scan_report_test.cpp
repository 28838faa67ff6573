/*
 * Checks how found source links are shown: the phrase that describes the linked test, the grouped
 * text form and the JSON form. The links are built in memory by one helper, so no source files are
 * scanned.
 */
#include "cli/commands/scan_report.hpp"

#include <gtest/gtest.h>

namespace vell::cli::commands::scan {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using vell::scan::SourceLink;

// Without `test` the link keeps its default test fields and counts as not attached to a test. With
// it, the test is placed on the line after the link.
SourceLink link(std::string activity, std::string path, std::size_t line,
                std::optional<std::string> test = std::nullopt) {
  SourceLink made;
  made.activity = std::move(activity);
  made.path = std::move(path);
  made.line = line;
  if (test) {
    made.test_name = std::move(test);
    made.test_line = line + 1;
    made.source_hash = "0123456789abcdef";
  }
  return made;
}

TEST(ScanReportTest, TestDescriptions) {
  SourceLink plain = link("A", "a.rs", 1, "adds");
  SourceLink suite = plain;
  suite.suite = "Math";
  SourceLink group_case = link("A", "a.ts", 1, "cart");
  group_case.group = true;
  group_case.case_name = "empty";
  EXPECT_EQ(test_description(link("A", "a.rs", 1)), "(no test declaration)");
  EXPECT_EQ(test_description(plain), "adds");
  EXPECT_EQ(test_description(suite), "Math.adds");
  EXPECT_EQ(test_description(group_case), "cart (all tests in the group) [case \"empty\"]");
}

// The links arrive as ACT-2, ACT-1, ACT-2 and come out under two sorted headings. The last line
// counts three links, two distinct activities, one link without a test (ACT-1) and one unlinked
// activity (ACT-9).
TEST(ScanReportTest, TextGroupsByActivityAndCountsWithoutAdjustingNouns) {
  const Report report{
      {link("ACT-2", "b.rs", 3, "b"), link("ACT-1", "a/x.rs", 9), link("ACT-2", "c.rs", 1, "c")},
      {"ACT-9"},
      {}};
  const Output plain(false, false, std::nullopt);
  CaptureStdout();
  print_text(plain, report, ".");
  EXPECT_EQ(GetCapturedStdout(),
            "\n  ACT-1\n     · a/x.rs:9  (no test declaration)\n"
            "\n  ACT-2\n     · b.rs:3  b\n     · c.rs:1  c\n"
            "\n  3 links to 2 activities  ·  1 not attached to a test  ·  1 activities not linked "
            "to tests\n");
}

// A link without a test still has the key `test_name`, as null, but no keys for the test's line or
// hash.
TEST(ScanReportTest, JsonKeysInOrder) {
  const Report report{{link("ACT-1", "a.rs", 2)}, {}, {}};
  util::JsonWriter writer;
  write_json(writer, report);
  EXPECT_EQ(writer.finish().value(),
            "{\n  \"links\": [\n    {\n      \"activity\": \"ACT-1\",\n      \"path\": \"a.rs\",\n"
            "      \"line\": 2,\n      \"test_name\": null\n    }\n  ],\n"
            "  \"unlinked_activities\": [],\n  \"diagnostics\": []\n}");
}

}  // namespace
}  // namespace vell::cli::commands::scan
