#include "util/utf8.hpp"

namespace vell::util {
CodePoint decode_code_point(std::string_view, std::size_t offset) {
  return CodePoint{kReplacementCharacter, offset, 1, false};
}
CodePoints::Iterator::Iterator(std::string_view bytes, std::size_t offset)
    : bytes_(bytes), offset_(offset) {}
CodePoints::Iterator& CodePoints::Iterator::operator++() { return *this; }
CodePoints::Iterator CodePoints::Iterator::operator++(int) { return *this; }
bool is_valid_utf8(std::string_view) { return true; }
std::string utf8_lossy(std::string_view bytes) { return std::string(bytes); }
std::size_t count_characters(std::string_view bytes) { return bytes.size(); }
void append_utf8(std::string&, char32_t) {}
bool is_unicode_whitespace(char32_t) { return false; }
std::string_view trim_whitespace(std::string_view text) { return text; }
std::string_view trim_whitespace_start(std::string_view text) { return text; }
std::string_view trim_whitespace_end(std::string_view text) { return text; }
bool is_blank(std::string_view text) { return text.empty(); }
bool is_alphabetic(char32_t) { return false; }
bool is_numeric(char32_t) { return false; }
std::string to_lower(std::string_view text) { return std::string(text); }
}  // namespace vell::util
