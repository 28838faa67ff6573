#pragma once
// Control characters shown as text: the form `\u{1b}` that stands for a character a terminal
// would act on instead of showing it, and `\x9b` for a byte that is no character at all.

#include <string>

namespace vell::util {

// True for the C0 controls (U+0000 to U+001F), DEL (U+007F) and the C1 controls (U+0080 to
// U+009F).
bool is_control_character(char32_t code_point);

// Appends `\u{hex}` for the code point, lower-case hexadecimal without leading zeros.
void append_escaped_character(std::string& out, char32_t code_point);

// Appends `\xhh` for a raw byte, two lower-case hexadecimal digits.
void append_escaped_byte(std::string& out, unsigned char byte);

}  // namespace vell::util
