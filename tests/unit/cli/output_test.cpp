/*
 * Captures standard output around the print calls of Output and compares the bytes. One group
 * prints whole JSON documents, including one that fails; the other prints the same content whole
 * and in parts and expects equal bytes. One capture must end before the next begins, so the two
 * texts are taken in turn.
 */
#include "cli/output/output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vell::cli {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

const Output kPlain(/*json=*/true, false, std::nullopt);

// Keys come out sorted, not in the order they were set: `b` is set first but `a` is printed first.
// An empty array stays on one line.
TEST(OutputJson, PrintsOnePrettyDocumentAndALineBreak) {
  util::JsonValue value = util::JsonValue::object();
  value.set("b", util::JsonValue::array());
  value.set("a", 1);
  CaptureStdout();
  auto printed = kPlain.json(value);
  std::string out = GetCapturedStdout();
  ASSERT_TRUE(printed);
  EXPECT_EQ(out, "{\n  \"a\": 1,\n  \"b\": []\n}\n");
}

// The byte 0xFF cannot occur in UTF-8. The error is checked when the finished document is printed,
// and it must not count as a usage error.
TEST(OutputJson, APathThatIsNotUtf8IsAnErrorAndPrintsNothing) {
  util::JsonWriter writer;
  writer.begin_object();
  writer.key("path");
  writer.path("report-\xff.md");
  writer.end_object();
  CaptureStdout();
  auto printed = kPlain.print_json_document(writer);
  std::string out = GetCapturedStdout();
  ASSERT_FALSE(printed);
  EXPECT_FALSE(printed.error().is_usage());
  EXPECT_FALSE(printed.error().message().empty());
  EXPECT_EQ(out, "");
}

// Printed in parts as it is made, a long output is the same bytes as printed whole; lengths on
// both sides of the part size, plain and styled.
TEST(OutputParts, ALongOutputPrintedInPartsIsTheSameAsPrintedWhole) {
  for (const bool styled : {false, true}) {
    // For 5000 entries the array has lines of up to 14 bytes, roughly 70 KB in all, far over the
    // 1000 passed to print_json_part; with 0 or 1 entries it stays below.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
      const Output out(false, styled, std::nullopt);
      std::vector<SuccessDetail> details;
      for (std::size_t i = 0; i < count; ++i) details.push_back({"id", "REQ-" + std::to_string(i)});
      CaptureStdout();
      out.success("Updated", details);
      const std::string whole = GetCapturedStdout();
      CaptureStdout();
      out.success_each("Updated", count, [&](std::size_t i) { return details[i]; });
      EXPECT_EQ(GetCapturedStdout(), whole) << count << styled;

      util::JsonWriter writer;
      writer.begin_array();
      for (const SuccessDetail& detail : details) writer.string(detail.value);
      writer.end_array();
      CaptureStdout();
      ASSERT_TRUE(kPlain.print_json_document(writer));
      const std::string document = GetCapturedStdout();
      util::JsonWriter parts;
      CaptureStdout();
      parts.begin_array();
      for (const SuccessDetail& detail : details) {
        parts.string(detail.value);
        kPlain.print_json_part(parts, 1000);
      }
      parts.end_array();
      ASSERT_TRUE(kPlain.print_json_document(parts));
      EXPECT_EQ(GetCapturedStdout(), document) << count;
    }
  }
}

}  // namespace
}  // namespace vell::cli
