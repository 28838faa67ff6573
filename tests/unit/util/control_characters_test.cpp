// A name from outside shown inside a message stays on its line and cannot act on a terminal.

#include "util/control_characters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vell::util {
namespace {

struct VisibleCase {
  const char* name;
  std::string bytes;
  std::string shown;
};

TEST(VisibleText, WritesOutEveryControlCharacter) {
  using namespace std::string_literals;
  const std::vector<VisibleCase> cases = {
      {"plain text", "/tmp/outside/x.toml", "/tmp/outside/x.toml"},
      {"a forged line", "x\n\x1b[32m\u2713 Evidence is up to date\x1b[0m",
       "x\\u{a}\\u{1b}[32m\u2713 Evidence is up to date\\u{1b}[0m"},
      {"tab, carriage return, bell, NUL and DEL", "a\tb\rc\x07" "d\0e\x7f"s,
       "a\\u{9}b\\u{d}c\\u{7}d\\u{0}e\\u{7f}"},
      {"a C1 character", "x\u009b2J", "x\\u{9b}2J"},
      {"a lone byte that would be CSI", "x\x9b" "2J", "x\xEF\xBF\xBD" "2J"},
      {"characters that are not controls", "\u00e9\u061b\u00a0", "\u00e9\u061b\u00a0"},
  };
  for (const VisibleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible_text(c.bytes), c.shown);
  }
}

}  // namespace
}  // namespace vell::util
