/*
 * Pins down how a block of lines between two markers is placed in a text that the user also edits.
 * One table of inputs and whole expected outputs drives splice_managed, and a second asks
 * has_marker_line which lines count as a marker. Every expected splice is built from kBlock, and
 * the last test ties managed_block_text to those same bytes. A begin line followed by an end line
 * is replaced where it stands; without such a pair the block goes to the end of the text, after
 * one blank line if there is text before it.
 */
#include "util/managed_block.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vell::util {
namespace {

constexpr std::string_view kBegin = "# BEGIN vell-managed";
constexpr std::string_view kEnd = "# END vell-managed";
// No newline at the end: the one before the end marker is added when the block is put together.
constexpr std::string_view kBody = "set -e\nvell rehash\nvell lint";
// Spelled out instead of joined from the three constants above, so a mistake in joining cannot
// appear on both sides of a comparison. It ends in a newline, which lets user text follow it
// directly, as in kBlock + "after\n".
const std::string kBlock =
    "# BEGIN vell-managed\nset -e\nvell rehash\nvell lint\n# END vell-managed\n";

struct SpliceCase {
  // Becomes the last part of the test's name, so it must be unique within the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  // The whole text and not just the block, so a changed byte in the user's own lines fails the
  // case too.
  std::string expected;
};

class SpliceTest : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(SpliceTest, GivesExpectedText) {
  EXPECT_EQ(splice_managed(GetParam().text, kBegin, kEnd, kBody), GetParam().expected);
}

// When appending, trailing newlines are cut and one blank line is put in: "echo hi\n\n\n\n" gives
// "echo hi\n\n" + kBlock. A space or carriage return is not cut, so "echo hi \r\n" keeps both.
// When replacing, the begin line nearest above the end line opens the block: with begin, mine,
// begin, old, end, the first two lines stay. The fixed point row means that a second run over its
// own result changes nothing. Carriage returns on replaced marker lines go with the old block,
// while those on the user's lines stay.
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
        SpliceCase{"end_marker_without_newline", "x\n# BEGIN vell-managed\nold\n# END vell-managed",
                   "x\n" + kBlock},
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
                   "#!/bin/sh\n\n" + kBlock},
        // A marker counts only on a line of its own: quoted in the user's text it is text.
        SpliceCase{"quoted_end_marker_in_comment_kept",
                   "#!/bin/sh\n# lines up to \"# END vell-managed\" are vell's\n",
                   "#!/bin/sh\n# lines up to \"# END vell-managed\" are vell's\n\n" + kBlock},
        SpliceCase{"quoted_begin_marker_before_block_kept",
                   "# see \"# BEGIN vell-managed\" below\n# BEGIN vell-managed\nold\n"
                   "# END vell-managed\nafter\n",
                   "# see \"# BEGIN vell-managed\" below\n" + kBlock + "after\n"},
        SpliceCase{"quoted_markers_around_block_kept",
                   "a # BEGIN vell-managed\n# BEGIN vell-managed\nold\nb # END vell-managed\n"
                   "# END vell-managed\nc\n",
                   "a # BEGIN vell-managed\n" + kBlock + "c\n"},
        SpliceCase{"text_before_marker_on_same_line_is_no_marker",
                   "a # BEGIN vell-managed\nold\n# END vell-managed\n",
                   "a # BEGIN vell-managed\nold\n# END vell-managed\n\n" + kBlock},
        SpliceCase{"text_after_marker_on_same_line_is_no_marker",
                   "# BEGIN vell-managed\nold\n# END vell-managed trailing",
                   "# BEGIN vell-managed\nold\n# END vell-managed trailing\n\n" + kBlock},
        SpliceCase{"indented_marker_is_no_marker", "  # BEGIN vell-managed\n  # END vell-managed\n",
                   "  # BEGIN vell-managed\n  # END vell-managed\n\n" + kBlock},
        SpliceCase{"crlf_marker_lines_are_markers",
                   "a\r\n# BEGIN vell-managed\r\nold\r\n# END vell-managed\r\nb\r\n",
                   "a\r\n" + kBlock + "b\r\n"},
        SpliceCase{"crlf_end_marker_at_end_of_text",
                   "# BEGIN vell-managed\r\nold\r\n# END vell-managed\r", kBlock},
        SpliceCase{"marker_with_cr_inside_line_is_no_marker",
                   "# BEGIN vell-managed\rx\n# END vell-managed\rx\n",
                   "# BEGIN vell-managed\rx\n# END vell-managed\rx\n\n" + kBlock}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct MarkerLineCase {
  const char* name;
  std::string text;
  bool expected;
};

class MarkerLineTest : public ::testing::TestWithParam<MarkerLineCase> {};

// A carriage return before the line end is allowed, but a space or any other character there makes
// the line ordinary text.
TEST_P(MarkerLineTest, CountsOnlyALineOfItsOwn) {
  EXPECT_EQ(has_marker_line(GetParam().text, kBegin), GetParam().expected);
}

// In the last row the first hit is at offset 2, in the middle of a line. The search has to go on
// from there to find the second, which fills its line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerLineTest,
    ::testing::Values(MarkerLineCase{"empty", "", false},
                      MarkerLineCase{"alone", "# BEGIN vell-managed", true},
                      MarkerLineCase{"first_line", "# BEGIN vell-managed\nx\n", true},
                      MarkerLineCase{"after_lines", "x\n# BEGIN vell-managed\n", true},
                      MarkerLineCase{"crlf", "x\r\n# BEGIN vell-managed\r\n", true},
                      MarkerLineCase{"quoted", "# see \"# BEGIN vell-managed\"\n", false},
                      MarkerLineCase{"trailing_text", "# BEGIN vell-managed!\n", false},
                      MarkerLineCase{"trailing_space", "# BEGIN vell-managed \n", false},
                      MarkerLineCase{"quoted_then_alone",
                                     "a # BEGIN vell-managed\n# BEGIN vell-managed\n", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Three lines of body and two of markers.
TEST(ManagedBlockText, IsFiveLinesForTheHook) {
  EXPECT_EQ(managed_block_text(kBegin, kEnd, kBody), kBlock);
}

}  // namespace
}  // namespace vell::util
