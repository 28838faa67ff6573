#pragma once
// Terminal styling: colours and attributes as ANSI escape sequences, and the decision
// whether a stream gets them at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vell::cli {

enum class Colour { kNone, kRed, kGreen, kYellow, kCyan, kDarkGrey };

struct Style {
  Colour colour = Colour::kNone;
  bool bold = false;
  bool dim = false;
  bool underline = false;
};

// What the colour decision looks at for one stream.
struct ColourEnvironment {
  std::optional<std::string> no_color;
  std::optional<std::string> clicolor_force;
  std::optional<std::string> clicolor;
  std::optional<std::string> term;
  bool is_terminal = false;
};

// Reads the environment variables and whether `fd` is a terminal.
ColourEnvironment colour_environment_of(int fd);

// NO_COLOR wins, then CLICOLOR_FORCE, then a terminal that is not "dumb" and not CLICOLOR=0.
bool colour_enabled(const ColourEnvironment& env);

// Returns `text` wrapped in the style's escape sequences, or unchanged when `enabled` is false
// or the style is plain.
std::string paint(std::string_view text, Style style, bool enabled);

// The length of the escape sequence at the start of `text` when it is one that paint writes
// (made only of the codes of the styles above and the reset), else 0.
std::size_t style_sequence_length(std::string_view text);

}  // namespace vell::cli
