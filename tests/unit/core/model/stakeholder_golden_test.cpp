// Stakeholder documents against their golden texts: the example file `init` writes and
// hand-written files with groups in other shapes and orders must write back and print byte
// for byte.

#include <gtest/gtest.h>

#include <string>

#include "core/model/stakeholder_document.hpp"
#include "golden.hpp"

namespace vell::model {
namespace {

using testing::read_golden;

class StakeholderGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(StakeholderGolden, WritesGoldenTexts) {
  const std::string name = std::string("stakeholder/") + GetParam();
  const std::string input = read_golden(name + ".in.toml");
  ASSERT_FALSE(input.empty()) << "missing input " << name;
  auto record = read_stakeholder(input);
  ASSERT_TRUE(record.has_value()) << record.error().render();

  const std::string written = write_stakeholder_toml(*record);
  EXPECT_EQ(written, read_golden(name + ".toml"));
  EXPECT_EQ(testing::pretty_json(*record) + "\n", read_golden(name + ".json"));

  auto again = read_stakeholder(written);
  ASSERT_TRUE(again.has_value()) << again.error().render();
  EXPECT_EQ(*again, *record);
}

INSTANTIATE_TEST_SUITE_P(Documents, StakeholderGolden,
                         ::testing::Values("init_example", "sign_off_only", "empty_scope"));

}  // namespace
}  // namespace vell::model
