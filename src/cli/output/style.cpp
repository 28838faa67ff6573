/*
 * Decides whether a stream gets colour, writes styled text and recognises its own escape sequences
 * again. The environment is read only in colour_environment_of, so colour_enabled depends on
 * nothing but the values it is given. paint and style_sequence_length share the code constants and
 * colour_code, and must stay in step: a sequence the second does not know measures 0.
 */
#include "cli/output/style.hpp"

#include <unistd.h>

#include <cstdlib>

namespace vell::cli {
namespace {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

constexpr std::string_view kReset = "0";
constexpr std::string_view kBold = "1";
constexpr std::string_view kDim = "2";
constexpr std::string_view kUnderline = "4";

std::string_view colour_code(Colour colour) {
  switch (colour) {
    case Colour::kRed:
      return "31";
    case Colour::kGreen:
      return "32";
    case Colour::kYellow:
      return "33";
    case Colour::kCyan:
      return "36";
    case Colour::kDarkGrey:
      return "90";
    case Colour::kNone:
      break;
  }
  return {};
}

}  // namespace

ColourEnvironment colour_environment_of(int fd) {
  return ColourEnvironment{env_var("NO_COLOR"), env_var("CLICOLOR_FORCE"), env_var("CLICOLOR"),
                           env_var("TERM"), ::isatty(fd) == 1};
}

bool colour_enabled(const ColourEnvironment& env) {
  // An empty NO_COLOR counts as unset.
  if (env.no_color && !env.no_color->empty()) return false;
  if (env.clicolor_force && !env.clicolor_force->empty() && *env.clicolor_force != "0") {
    // Decided before the terminal check, so forced colour also reaches a pipe or a file.
    return true;
  }
  if (!env.is_terminal) return false;
  if (env.clicolor && *env.clicolor == "0") return false;
  return env.term && !env.term->empty() && *env.term != "dumb";
}

std::string paint(std::string_view text, Style style, bool enabled) {
  std::string codes;
  auto add = [&codes](std::string_view code) {
    if (!codes.empty()) codes += ';';
    codes += code;
  };
  if (style.bold) add(kBold);
  if (style.dim) add(kDim);
  if (style.underline) add(kUnderline);
  if (style.colour != Colour::kNone) add(colour_code(style.colour));
  if (!enabled || codes.empty()) return std::string(text);
  // Bold red gives "1;31" between the escape and the "m". The closing reset ends every attribute,
  // so painted text nested in other painted text ends the outer style too.
  return "\x1b[" + codes + "m" + std::string(text) + "\x1b[0m";
}

std::size_t style_sequence_length(std::string_view text) {
  // A new colour must be added here as well. kNone is left out because its code is empty, which
  // would make a sequence without codes count as known.
  constexpr Colour kColours[] = {Colour::kRed, Colour::kGreen, Colour::kYellow, Colour::kCyan,
                                 Colour::kDarkGrey};
  auto known = [&](std::string_view code) {
    if (code == kReset || code == kBold || code == kDim || code == kUnderline) return true;
    for (const Colour colour : kColours) {
      if (code == colour_code(colour)) return true;
    }
    return false;
  };
  if (!text.starts_with("\x1b[")) return 0;
  std::size_t at = 2;
  // For "\x1b[1;31m" the first round reads "1" up to the ";" at 3, the second "31" up to the "m"
  // at 6, and the result is 7.
  while (true) {
    // Every code is one or two digits, so the separator comes within three bytes.
    const std::size_t end = text.substr(0, at + 3).find_first_of(";m", at);
    if (end == std::string_view::npos || !known(text.substr(at, end - at))) return 0;
    at = end + 1;
    if (text[end] == 'm') return at;
  }
}

}  // namespace vell::cli
