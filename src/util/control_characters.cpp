#include "util/control_characters.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>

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

}  // namespace vell::util
