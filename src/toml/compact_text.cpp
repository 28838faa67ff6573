/*
 * Streams compact texts by length, since their characters need not end in a zero; an absent
 * optional prints "nullopt".
 */
#include "toml/compact_text.hpp"

#include <ostream>

namespace vell::toml {

std::ostream& operator<<(std::ostream& out, const CompactText& text) {
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::ostream& operator<<(std::ostream& out, const OptionalCompactText& text) {
  if (!text) return out << "nullopt";
  return out << *text;
}

}  // namespace vell::toml
