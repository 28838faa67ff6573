#include "util/managed_block.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vell::util {
namespace {

constexpr std::string_view kBegin = "# BEGIN vell-managed";
constexpr std::string_view kEnd = "# END vell-managed";
constexpr std::string_view kBody = "set -e\nvell rehash\nvell lint";
const std::string kBlock =
    "# BEGIN vell-managed\nset -e\nvell rehash\nvell lint\n# END vell-managed\n";

struct SpliceCase {
  const char* name;
  std::string text;
  std::string expected;
};

class SpliceTest : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(SpliceTest, GivesExpectedText) {
  EXPECT_EQ(splice_managed(GetParam().text, kBegin, kEnd, kBody), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpliceTest,
    ::testing::Values(
        SpliceCase{"empty", "", kBlock}, SpliceCase{"only_newlines", "\n\n\n", kBlock},
        SpliceCase{"shebang", "#!/bin/sh\n", "#!/bin/sh\n\n" + kBlock},
        SpliceCase{"trailing_newlines_collapse", "echo hi\n\n\n\n", "echo hi\n\n" + kBlock},
        SpliceCase{"space_and_cr_kept", "echo hi \r\n", "echo hi \r\n\n" + kBlock},
        SpliceCase{"replaces_block_keeps_user_lines",
                   "#!/bin/sh\nbefore\n# BEGIN vell-managed\nold\n# END vell-managed\nafter\n",
                   "#!/bin/sh\nbefore\n" + kBlock + "after\n"},
        SpliceCase{"end_marker_without_newline",
                   "x\n# BEGIN vell-managed\nold\n# END vell-managed trailing", "x\n" + kBlock},
        SpliceCase{"text_before_marker_on_same_line",
                   "a # BEGIN vell-managed\nold\n# END vell-managed\n", "a " + kBlock},
        SpliceCase{"end_before_begin_appends", "# END vell-managed\n# BEGIN vell-managed\n",
                   "# END vell-managed\n# BEGIN vell-managed\n\n" + kBlock},
        SpliceCase{"only_begin_appends", "# BEGIN vell-managed\nmine\n",
                   "# BEGIN vell-managed\nmine\n\n" + kBlock},
        SpliceCase{"only_end_appends", "mine\n# END vell-managed",
                   "mine\n# END vell-managed\n\n" + kBlock},
        SpliceCase{"second_block_untouched",
                   "# BEGIN vell-managed\na\n# END vell-managed\n# BEGIN vell-managed\nb\n# END "
                   "vell-managed\n",
                   kBlock + "# BEGIN vell-managed\nb\n# END vell-managed\n"},
        // A stray begin marker above the real block must not take the user's lines with it.
        SpliceCase{"stray_begin_before_block_keeps_lines",
                   "# BEGIN vell-managed\nmine\n# BEGIN vell-managed\nold\n# END vell-managed\n",
                   "# BEGIN vell-managed\nmine\n" + kBlock},
        SpliceCase{"current_block_is_fixed_point", "#!/bin/sh\n\n" + kBlock,
                   "#!/bin/sh\n\n" + kBlock}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ManagedBlockText, IsFiveLinesForTheHook) {
  EXPECT_EQ(managed_block_text(kBegin, kEnd, kBody), kBlock);
}

}  // namespace
}  // namespace vell::util
