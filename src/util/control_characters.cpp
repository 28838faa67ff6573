/*
 * Writes control characters and raw bytes as printable escapes; visible_text first replaces broken
 * UTF-8, then walks the result one code point at a time.
 */
#include "util/control_characters.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>

#include "util/utf8.hpp"

namespace vell::util {

bool is_control_character(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

void append_escaped_character(std::string& out, char32_t code_point) {
  fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(code_point));
}

void append_escaped_byte(std::string& out, unsigned char byte) {
  fmt::format_to(std::back_inserter(out), "\\x{:02x}", byte);
}

std::string visible_text(std::string_view bytes) {
  const std::string text = utf8_lossy(bytes);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint code_point = decode_code_point(text, at);
    if (is_control_character(code_point.value)) {
      append_escaped_character(out, code_point.value);
    } else {
      out.append(text, at, code_point.length);
    }
    at += code_point.length;
  }
  return out;
}

}  // namespace vell::util
