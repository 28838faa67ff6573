/*
 * Checks that text shown on a terminal has its control characters spelled out, while the styles
 * this program writes itself still work. The cases feed terminal_text raw strings and compare the
 * result byte for byte. The last test ties it to paint: a style that paint can write has to come
 * through unchanged, so the two must be changed together.
 */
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

// On failure the case name is printed, since the strings themselves can be hard to read.
TEST_P(TerminalText, ShowsControlCharactersButNotOwnStyles) {
  EXPECT_EQ(terminal_text(GetParam().text), GetParam().shown) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalText,
    ::testing::Values(
        TerminalCase{"plain text, tab and line feed", "a\tb\nc é €", "a\tb\nc é €"},
        TerminalCase{"escape, bell, carriage return, NUL, DEL",
                     std::string("a\x1b]0;owned\x07|\r|\0|\x7f", 17),
                     "a\\u{1b}]0;owned\\u{7}|\\u{d}|\\u{0}|\\u{7f}"},
        TerminalCase{"C1 controls as characters", "x\u009b2J\u0080\u009f\u00a0",
                     "x\\u{9b}2J\\u{80}\\u{9f}\u00a0"},
        TerminalCase{"a C1 byte inside another character stays", "\u061b \u203a \u0c9b",
                     "\u061b \u203a \u0c9b"},
        TerminalCase{"other invalid bytes pass", "\xc2 \xa0\xff\xe2\xa2", "\xc2 \xa0\xff\xe2\xa2"},
        TerminalCase{"a raw byte 80 to 9F is shown as a byte",
                     "\x9b"
                     "2J|\x80\x9f",
                     "\\x9b2J|\\x80\\x9f"},
        TerminalCase{"a continuation byte of no valid character is shown",
                     "\xe2\x9b|\xc0\x9b|\xed\xa0\x80|\xf0\x9f\x98",
                     "\xe2\\x9b|\xc0\\x9b|\xed\xa0\\x80|\xf0\\x9f\\x98"},
        TerminalCase{"continuation bytes of valid characters stay",
                     "\xf0\x9f\x98\x80 \xd8\x9b \xe2\x80\x9b",
                     "\xf0\x9f\x98\x80 \xd8\x9b \xe2\x80\x9b"},
        TerminalCase{"a C1 character after a byte that begins none", "\xc2\xc2\x9b", "\xc2\\u{9b}"},
        TerminalCase{"own styles pass", paint("x", {Colour::kRed, true, true, true}, true),
                     "\x1b[1;2;4;31mx\x1b[0m"},
        TerminalCase{"other sequences are shown", "\x1b[2J\x1b[8m\x1b[31;1H\x1b[m\x1b[1",
                     "\\u{1b}[2J\\u{1b}[8m\\u{1b}[31;1H\\u{1b}[m\\u{1b}[1"},
        TerminalCase{"an escape at the very end", "ok\x1b", "ok\\u{1b}"}));

// The three low bits of flags switch the three style attributes, so 0 to 7 covers each
// combination; 5 sets the first and third. The colours are listed by hand, so a new one must be
// added here to be covered.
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
