/*
 * Decodes and encodes UTF-8 by hand and builds the text helpers on those two operations.
 * decode_code_point reads one step, valid or not, and the iterator, validation, counting and
 * trimming advance by the length it reports; that length is at least 1, so their loops end even on
 * broken bytes. append_utf8 goes the other way and writes only well-formed sequences. Trimming and
 * splitting return views into the caller's bytes, which must outlive the results, while utf8_lossy
 * and to_lower build new strings. Alphabetic and numeric tests go by Unicode category, with a
 * regex for what the categories leave open.
 */
#include "util/utf8.hpp"

#include <utf8proc.h>

#include <cstdint>
#include <cstring>

#include "util/byte_vector.hpp"
#include "util/regex.hpp"

namespace vell::util {
namespace {

// Well-formed sequences (Unicode Table 3-7): the lead byte fixes the length and
// the allowed range of the second byte; later bytes are always 80..BF.
struct LeadRule {
  std::size_t length;
  unsigned char second_low;
  unsigned char second_high;
};

// Returns false, leaving `rule` as it was, for bytes that can start no multi-byte sequence:
// continuations 80..BF, C0 and C1 (overlong forms of ASCII), and F5..FF. The caller handles ASCII
// leads before asking.
bool lead_rule(unsigned char lead, LeadRule& rule) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    rule = {2, 0x80, 0xBF};
  } else if (lead == 0xE0) {
    // E0 followed by 80..9F would encode a value below U+0800, which has a shorter form.
    rule = {3, 0xA0, 0xBF};
  } else if (lead == 0xED) {
    // ED followed by A0..BF would encode a surrogate, U+D800..U+DFFF.
    rule = {3, 0x80, 0x9F};
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    rule = {3, 0x80, 0xBF};
  } else if (lead == 0xF0) {
    // F0 followed by 80..8F would encode a value below U+10000, which has a shorter form.
    rule = {4, 0x90, 0xBF};
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    rule = {4, 0x80, 0xBF};
  } else if (lead == 0xF4) {
    // F4 followed by 90 or more would pass U+10FFFF.
    rule = {4, 0x80, 0x8F};
  } else {
    return false;
  }
  return true;
}

char32_t lead_bits(unsigned char lead, std::size_t length) {
  switch (length) {
    case 2:
      return lead & 0x1Fu;
    case 3:
      return lead & 0x0Fu;
    default:
      return lead & 0x07u;
  }
}

bool is_scalar_value(char32_t code_point) {
  return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

}  // namespace

// Each continuation byte adds six low bits. For E2 82 AC the lead gives 0x2, then 0x82, then
// 0x20AC. The range checks on the second byte already exclude overlongs and surrogates, so the
// finished value needs no further test.
CodePoint decode_code_point(std::string_view bytes, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(bytes[offset]);
  if (lead < 0x80) return CodePoint{lead, offset, 1, true};
  LeadRule rule{};
  if (!lead_rule(lead, rule)) return CodePoint{kReplacementCharacter, offset, 1, false};
  char32_t value = lead_bits(lead, rule.length);
  for (std::size_t i = 1; i < rule.length; ++i) {
    if (offset + i >= bytes.size()) return CodePoint{kReplacementCharacter, offset, i, false};
    const auto byte = static_cast<unsigned char>(bytes[offset + i]);
    const unsigned char low = i == 1 ? rule.second_low : 0x80;
    const unsigned char high = i == 1 ? rule.second_high : 0xBF;
    // The length covers only the bytes accepted so far, so the offending byte starts the next
    // step: E2 82 41 gives one U+FFFD of length 2 and then "A", while ED A0 80 gives three of
    // length 1.
    if (byte < low || byte > high) return CodePoint{kReplacementCharacter, offset, i, false};
    value = (value << 6) | (byte & 0x3Fu);
  }
  return CodePoint{value, offset, rule.length, true};
}

CodePoints::Iterator::Iterator(std::string_view bytes, std::size_t offset)
    : bytes_(bytes), offset_(offset) {
  if (offset_ < bytes_.size()) current_ = decode_code_point(bytes_, offset_);
}

// At the end `current_` is reset to length 0, so a further increment stays at the end. Iterators
// compare by offset alone, which makes this equal to end().
CodePoints::Iterator& CodePoints::Iterator::operator++() {
  offset_ += current_.length;
  if (offset_ < bytes_.size()) {
    current_ = decode_code_point(bytes_, offset_);
  } else {
    offset_ = bytes_.size();
    current_ = CodePoint{};
  }
  return *this;
}

CodePoints::Iterator CodePoints::Iterator::operator++(int) {
  Iterator before = *this;
  ++*this;
  return before;
}

bool is_valid_utf8(std::string_view bytes) {
  // Result files and sources are mostly ASCII: blocks of 64 ASCII bytes pass at one test
  // each, and only a block with another byte is decoded, up to the first character boundary
  // after it.
  constexpr std::size_t kBlock = 4 * sizeof(Bytes16);
  const char* data = bytes.data();
  std::size_t offset = 0;
  while (offset + kBlock <= bytes.size()) {
    const Bytes16 any = load_bytes16(data + offset) | load_bytes16(data + offset + 16) |
                        load_bytes16(data + offset + 32) | load_bytes16(data + offset + 48);
    if (!any_high_bit(any)) {
      offset += kBlock;
      continue;
    }
    // The last character decoded may run past `block_end`, since decoding sees all of `bytes`; the
    // next block then starts at that character's end, not at a multiple of 64.
    const std::size_t block_end = offset + kBlock;
    while (offset < block_end) {
      if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
        ++offset;
        continue;
      }
      const CodePoint cp = decode_code_point(bytes, offset);
      if (!cp.valid) return false;
      offset += cp.length;
    }
  }
  while (offset < bytes.size()) {
    // Eight ASCII bytes at a time: result files and sources are mostly ASCII.
    std::uint64_t word = 0;
    // With fewer than eight bytes left, `word` is not tested and the single-byte path finishes the
    // text. memcpy allows any alignment, and the mask tests every byte's high bit, so byte order
    // does not matter.
    if (offset + sizeof word <= bytes.size()) {
      std::memcpy(&word, bytes.data() + offset, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        offset += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
      ++offset;
      continue;
    }
    const CodePoint cp = decode_code_point(bytes, offset);
    if (!cp.valid) return false;
    offset += cp.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // A single invalid byte grows to the three bytes of U+FFFD, so the output can outgrow this
  // reservation.
  out.reserve(bytes.size() + 8);
  for (const CodePoint& cp : CodePoints(bytes)) {
    if (cp.valid) {
      out.append(bytes.substr(cp.offset, cp.length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
  }
  return out;
}

std::size_t count_characters(std::string_view bytes) {
  std::size_t count = 0;
  for (auto it = CodePoints(bytes).begin(), end = CodePoints(bytes).end(); it != end; ++it) {
    ++count;
  }
  return count;
}

std::string_view first_characters(std::string_view bytes, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < bytes.size(); ++taken) {
    end += decode_code_point(bytes, end).length;
  }
  return bytes.substr(0, end);
}

// The replacement comes first, so the branches below see scalar values only. U+1F600 takes the
// last one and becomes F0 9F 98 80.
void append_utf8(std::string& out, char32_t code_point) {
  if (!is_scalar_value(code_point)) code_point = kReplacementCharacter;
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool is_unicode_whitespace(char32_t code_point) {
  switch (code_point) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return code_point >= 0x2000 && code_point <= 0x200A;
  }
}

namespace {

// A byte below 0x80 is a whole character wherever it stands: no lead byte takes it as a
// continuation. Lines are mostly ASCII, so trimming looks at bytes and decodes only the rest.
bool is_ascii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

// Must agree with is_unicode_whitespace below 0x80, since the trimming functions use this test for
// ASCII and that one for the rest.
bool is_ascii_whitespace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

}  // namespace

std::string_view trim_whitespace_start(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    if (is_ascii(text[offset])) {
      if (!is_ascii_whitespace(text[offset])) break;
      ++offset;
      continue;
    }
    const CodePoint cp = decode_code_point(text, offset);
    // An invalid subpart is not white space: it ends the trimming and is kept.
    if (!cp.valid || !is_unicode_whitespace(cp.value)) break;
    offset += cp.length;
  }
  return text.substr(offset);
}

std::string_view trim_whitespace_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && is_ascii_whitespace(text[end - 1])) --end;
  if (end == 0 || is_ascii(text[end - 1])) return text.substr(0, end);
  // A non-ASCII tail: decode forwards from just after the last ASCII character that is not
  // white space (a character boundary, and kept in any case), so the maximal-subpart rule
  // splits the bytes as it would from the start; remember where the trailing run began.
  std::size_t kept = end;
  while (kept > 0 && !(is_ascii(text[kept - 1]) && !is_ascii_whitespace(text[kept - 1]))) --kept;
  std::size_t offset = kept;
  while (offset < end) {
    const CodePoint cp = decode_code_point(text, offset);
    offset += cp.length;
    // `kept` moves past every character that must stay, so it ends where the trailing white space
    // begins. For "a", U+00A0, U+00E9, U+00A0 (7 bytes) it goes from 1 to 5, and the inner U+00A0
    // survives.
    if (!cp.valid || !is_unicode_whitespace(cp.value)) kept = offset;
  }
  return text.substr(0, kept);
}

std::string_view trim_whitespace(std::string_view text) {
  return trim_whitespace_end(trim_whitespace_start(text));
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // Removes one "\r" only, also from a last line without "\n"; a "\r" elsewhere in a line stays.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(separator, start);
    // When nothing is found, `found - start` is a huge count that substr cuts to the rest. After a
    // final separator `start` equals the size, which substr accepts, giving the empty last part.
    parts.push_back(text.substr(start, found - start));
    if (found == std::string_view::npos) return parts;
    start = found + 1;
  }
}

bool is_blank(std::string_view text) { return trim_whitespace_start(text).empty(); }

bool is_alphabetic(char32_t code_point) {
  if (code_point < 0x80) {
    return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
  }
  // Without this check append_utf8 would turn a surrogate into U+FFFD, and the regex would judge
  // that character instead.
  if (!is_scalar_value(code_point)) return false;
  // Letters are the most of it; the alphabetic marks and symbols (U+0BBE, U+24B6) are in
  // no category the character library reports, so the pattern engine's table decides.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code_point))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_NL:
      return true;
    default:
      break;
  }
  // Compiled once, when the first code point gets past the categories above.
  static const Regex alphabetic = Regex::compile("\\p{Alphabetic}").value();
  std::string encoded;
  append_utf8(encoded, code_point);
  // A match that fails with an error counts as not alphabetic.
  return alphabetic.is_full_match(encoded).value_or(false);
}

// Letter numbers such as U+2160 are both numeric and alphabetic.
bool is_numeric(char32_t code_point) {
  if (!is_scalar_value(code_point)) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code_point))) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

// Maps one character to one, but byte lengths can change: U+212A (3 bytes) becomes "k" (1 byte),
// so offsets into `text` do not carry over to the result.
std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const CodePoint& cp : CodePoints(text)) {
    const auto lower = utf8proc_tolower(static_cast<utf8proc_int32_t>(cp.value));
    append_utf8(out, static_cast<char32_t>(lower));
  }
  return out;
}

}  // namespace vell::util
