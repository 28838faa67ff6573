// Need documents against their golden texts: the example file `init` writes and hand-written
// files (keys out of order, a bare TOML date, an empty acceptance group) must write the pretty
// and compact documents and the JSON form byte for byte, and read back equal.

#include <gtest/gtest.h>

#include <string>

#include "core/model/need_document.hpp"
#include "golden.hpp"

namespace vell::model {
namespace {

using testing::read_golden;

class NeedGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(NeedGolden, WritesGoldenTexts) {
  const std::string name = std::string("need/") + GetParam();
  const std::string input = read_golden(name + ".in.toml");
  ASSERT_FALSE(input.empty()) << "missing input " << name;
  auto record = read_need(input);
  ASSERT_TRUE(record.has_value()) << record.error().render();

  const std::string pretty = write_need_toml(*record);
  const std::string compact = write_need_toml_compact(*record);
  EXPECT_EQ(pretty, read_golden(name + ".toml"));
  EXPECT_EQ(compact, read_golden(name + ".compact.toml"));
  EXPECT_EQ(testing::pretty_json(*record) + "\n", read_golden(name + ".json"));

  for (const std::string& written : {pretty, compact}) {
    auto again = read_need(written);
    ASSERT_TRUE(again.has_value()) << again.error().render();
    EXPECT_EQ(*again, *record);
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, NeedGolden,
                         ::testing::Values("init_example", "full", "empty_acceptance"));

}  // namespace
}  // namespace vell::model
