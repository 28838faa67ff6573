#include "util/join.hpp"

#include <gtest/gtest.h>

namespace vell::util {
namespace {

TEST(Join, PutsTheSeparatorBetweenEachTwoPartsOnly) {
  const struct {
    std::vector<std::string> parts;
    std::string expected;
  } cases[] = {
      {{}, ""},           {{"a"}, "a"}, {{"a", "b", "c"}, "a, b, c"},
      {{"", "b"}, ", b"},  // an empty part still gets its separator
      {{"a", ""}, "a, "},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.parts, ", "), c.expected);
}

}  // namespace
}  // namespace vell::util
