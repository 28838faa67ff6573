#include <gtest/gtest.h>

#include <string>

#include "cli/output/stream.hpp"
#include "cli/output/style.hpp"

namespace vell::cli {
namespace {

struct TerminalCase {
  const char* name;
  std::string text;
  std::string shown;
};

class TerminalText : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalText, ShowsControlCharactersButNotOwnStyles) {
  EXPECT_EQ(terminal_text(GetParam().text), GetParam().shown) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalText,
    ::testing::Values(TerminalCase{"plain text, tab and line feed", "a\tb\nc é €", "a\tb\nc é €"},
                      TerminalCase{"escape, bell, carriage return, NUL, DEL",
                                   std::string("a\x1b]0;owned\x07|\r|\0|\x7f", 17),
                                   "a\\u{1b}]0;owned\\u{7}|\\u{d}|\\u{0}|\\u{7f}"},
                      TerminalCase{"C1 controls as characters", "x\u009b2J\u0080\u009f\u00a0",
                                   "x\\u{9b}2J\\u{80}\\u{9f}\u00a0"},
                      TerminalCase{"a C1 byte inside another character stays",
                                   "\u061b \u203a \u0c9b", "\u061b \u203a \u0c9b"},
                      TerminalCase{"invalid bytes pass", "\x9b\xc2", "\x9b\xc2"},
                      TerminalCase{"own styles pass",
                                   paint("x", {Colour::kRed, true, true, true}, true),
                                   "\x1b[1;2;4;31mx\x1b[0m"},
                      TerminalCase{"other sequences are shown",
                                   "\x1b[2J\x1b[8m\x1b[31;1H\x1b[m\x1b[1",
                                   "\\u{1b}[2J\\u{1b}[8m\\u{1b}[31;1H\\u{1b}[m\\u{1b}[1"},
                      TerminalCase{"an escape at the very end", "ok\x1b", "ok\\u{1b}"}));

TEST(TerminalText, KeepsEveryStylePaintWrites) {
  for (const Colour colour : {Colour::kNone, Colour::kRed, Colour::kGreen, Colour::kYellow,
                              Colour::kCyan, Colour::kDarkGrey}) {
    for (int flags = 0; flags < 8; ++flags) {
      const std::string painted =
          paint("x", {colour, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0}, true);
      EXPECT_EQ(terminal_text(painted), painted);
    }
  }
}

}  // namespace
}  // namespace vell::cli
