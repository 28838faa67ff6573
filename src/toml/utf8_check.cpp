/*
 * Scans a text front to back for its first malformed UTF-8 sequence, stepping over ASCII in blocks
 * and leaving other bytes to the shared decoder.
 */
#include "toml/utf8_check.hpp"

#include <cstdint>
#include <cstring>

#include "util/utf8.hpp"

namespace vell::toml::detail {

std::optional<Span> first_invalid_utf8(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // Documents are mostly ASCII: skip eight such bytes at a time.
    if (i + 8 <= size) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      // A set top bit marks a non-ASCII byte, so the test works in either byte order.
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const util::CodePoint code_point = util::decode_code_point(text, i);
    if (!code_point.valid) return Span{i, i + code_point.length};
    i += code_point.length;
  }
  return std::nullopt;
}

}  // namespace vell::toml::detail
