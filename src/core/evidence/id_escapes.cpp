#include "core/evidence/id_escapes.hpp"

#include "util/utf8.hpp"

namespace vell::evidence {
namespace {

// The value of `digits` hexadecimal digits at the start of `text`, or nothing.
std::optional<char32_t> hex_value(std::string_view text, std::size_t digits) {
  if (text.size() < digits) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[i];
    char32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<char32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<char32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<char32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

std::size_t escape_digits(char kind) {
  switch (kind) {
    case 'x':
      return 2;
    case 'u':
      return 4;
    case 'U':
      return 8;
    default:
      return 0;
  }
}

bool is_scalar_past_ascii(char32_t c) {
  return c >= 0x80 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

std::optional<std::string> undo_non_ascii_escapes(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::nullopt;
  std::string undone;
  undone.reserve(text.size());
  bool changed = false;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      undone.push_back(text[i++]);
      continue;
    }
    const char kind = text[i + 1];
    const std::size_t digits = escape_digits(kind);
    const auto value = digits == 0 ? std::nullopt : hex_value(text.substr(i + 2), digits);
    if (value && is_scalar_past_ascii(*value)) {
      util::append_utf8(undone, *value);
      changed = true;
      i += 2 + digits;
    } else {
      // Any other escape, an escaped backslash included, is kept whole, so that its second
      // character never starts an escape of its own.
      undone.append(text.substr(i, 2));
      i += 2;
    }
  }
  if (!changed) return std::nullopt;
  return undone;
}

}  // namespace vell::evidence
