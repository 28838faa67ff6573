/*
 * Checks when output is coloured and which escape codes are written. A table of environments goes
 * through colour_enabled, which turns variables and the terminal flag into one yes or no. The
 * paint test passes that answer in by hand, so the decision and the escape codes are tested apart.
 */
#include "cli/output/style.hpp"

#include <gtest/gtest.h>

namespace vell::cli {
namespace {

struct ColourCase {
  const char* name;
  ColourEnvironment env;
  bool enabled;
};

class ColourDecision : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourDecision, FollowsTheEnvironmentAndTheTerminal) {
  EXPECT_EQ(colour_enabled(GetParam().env), GetParam().enabled) << GetParam().name;
}

// The first three env values are NO_COLOR, the force setting and CLICOLOR, then TERM and whether
// output is a terminal. Force "1" wins even on a pipe with no TERM, while "0" does not force.
INSTANTIATE_TEST_SUITE_P(
    Environments, ColourDecision,
    ::testing::Values(ColourCase{"terminal", {{}, {}, {}, "xterm", true}, true},
                      ColourCase{"pipe", {{}, {}, {}, "xterm", false}, false},
                      ColourCase{"dumb terminal", {{}, {}, {}, "dumb", true}, false},
                      ColourCase{"no TERM", {{}, {}, {}, {}, true}, false},
                      ColourCase{"CLICOLOR=0", {{}, {}, "0", "xterm", true}, false},
                      ColourCase{"forced on a pipe", {{}, "1", {}, {}, false}, true},
                      ColourCase{"force set to 0", {{}, "0", {}, "xterm", false}, false},
                      ColourCase{"NO_COLOR beats force", {"1", "1", {}, "xterm", true}, false},
                      ColourCase{"empty NO_COLOR is ignored", {"", {}, {}, "xterm", true}, true}));

// Codes are joined in one sequence with the attribute before the colour, so bold red is 1;31.
TEST(Paint, WrapsOnlyWhenEnabledAndStyled) {
  EXPECT_EQ(paint("x", {Colour::kRed, true, false}, true), "\x1b[1;31mx\x1b[0m");
  EXPECT_EQ(paint("x", {Colour::kRed, true, false}, false), "x");
  EXPECT_EQ(paint("x", {}, true), "x");
  EXPECT_EQ(paint("x", {Colour::kNone, false, true}, true), "\x1b[2mx\x1b[0m");
}

}  // namespace
}  // namespace vell::cli
