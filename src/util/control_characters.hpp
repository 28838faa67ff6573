#pragma once
// Control characters shown as text: the form `\u{1b}` that stands for a character a terminal
// would act on instead of showing it, and `\x9b` for a byte that is no character at all.

#include <string>
#include <string_view>

namespace vell::util {

// True for the C0 controls (U+0000 to U+001F), DEL (U+007F) and the C1 controls (U+0080 to
// U+009F).
bool is_control_character(char32_t code_point);

// Appends `\u{hex}` for the code point, lower-case hexadecimal without leading zeros.
void append_escaped_character(std::string& out, char32_t code_point);

// Appends `\xhh` for a raw byte, two lower-case hexadecimal digits.
void append_escaped_byte(std::string& out, unsigned char byte);

// A name taken from outside (a path, a link's target) as a message shows it within a line:
// every control character, line breaks and tabs included, as `\u{a}`, so that it can neither
// start a line of its own nor act on a terminal, and a sequence that is not UTF-8 as U+FFFD.
std::string visible_text(std::string_view bytes);

}  // namespace vell::util
