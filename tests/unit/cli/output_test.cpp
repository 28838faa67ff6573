#include "cli/output/output.hpp"

#include <gtest/gtest.h>

namespace vell::cli {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

const Output kPlain(/*json=*/true, false, std::nullopt);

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

}  // namespace
}  // namespace vell::cli
