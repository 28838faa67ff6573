/*
 * Makes any text a single sh word, leaving it bare where shell_word finds no character that needs
 * quoting.
 */
#include "util/shell_word.hpp"

namespace vell::util {

std::string single_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // For example, it's comes out as 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string shell_word(const std::string& text) {
  // Empty text is not plain: it becomes '', since unquoted it would vanish from the command line.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._/-+@%=:,") == std::string::npos;
  return plain ? text : single_quoted(text);
}

}  // namespace vell::util
