/*
 * Renders text for developers: quoted, with anything unprintable or ambiguous escaped, one code
 * point at a time.
 */
#include "core/model/ids.hpp"

#include <fmt/format.h>

#include "util/utf8.hpp"

namespace vell::model {

namespace {

// Covers U+0000 to U+001F, DEL, and U+0080 to U+009F.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void append_escaped(std::string& out, const util::CodePoint& cp, std::string_view text) {
  if (!cp.valid) {
    // Raw bytes stay visible (a path need not be UTF-8) instead of collapsing to U+FFFD.
    for (std::size_t i = 0; i < cp.length; ++i) {
      // The cast keeps a byte such as FF from being formatted as a negative number; it comes out
      // as \xff.
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[cp.offset + i]));
    }
    return;
  }
  switch (cp.value) {
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (is_control(cp.value)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp.value));
    return;
  }
  out.append(text.substr(cp.offset, cp.length));
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const util::CodePoint& cp : util::CodePoints(text)) append_escaped(out, cp, text);
  out += '"';
  return out;
}

std::string debug_string(const RequirementId& id) {
  return "RequirementId(" + debug_quoted(id.str()) + ")";
}

}  // namespace vell::model
