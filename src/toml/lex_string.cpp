/*
 * Decodes a quoted string at the cursor into text and records which of four styles it was written
 * in. The opening quote sets an `escapes` flag, true for double quotes, which selects the quote
 * character, the byte table and the error wording further down. Both the single-line and the
 * multi-line loop copy a run of plain bytes at once, then decide what to do with the byte that
 * stopped the run. Errors are recorded through the cursor and returned as false, and the output
 * may then already hold part of the text.
 */
#include "toml/lex_string.hpp"

#include "util/utf8.hpp"

namespace vell::toml::detail {
namespace {

// Returns -1 for a character that is not a hexadecimal digit, which lex_escape relies on to stop.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that may be copied as is: printable ASCII other than the quote (and
// the backslash where escapes apply), tab, and every byte of a pre-validated
// multi-byte sequence. One table per string syntax keeps the scan loop tight.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes(char quote, bool escapes) {
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      plain[b] = !is_forbidden_control(c) && c != quote && !(escapes && c == '\\');
    }
  }
};

constexpr PlainBytes kBasicPlain('"', true);
constexpr PlainBytes kLiteralPlain('\'', false);

bool is_plain(char c, bool escapes) {
  // Where `char` is signed, byte 0xC3 would otherwise index the table at -61.
  const auto byte = static_cast<unsigned char>(c);
  return escapes ? kBasicPlain.plain[byte] : kLiteralPlain.plain[byte];
}

// Copies the bytes from the cursor on that need no decoding, up to the first that does.
void copy_plain_run(Cursor& c, std::string& out, bool escapes) {
  const std::string_view text = c.text();
  std::size_t end = c.pos();
  while (end < text.size() && is_plain(text[end], escapes)) ++end;
  out.append(text.substr(c.pos(), end - c.pos()));
  c.advance(end - c.pos());
}

// The escape at the cursor's backslash, for basic strings.
bool lex_escape(Cursor& c, std::string& out) {
  const std::size_t start = c.pos();
  const char kind = c.peek(1);
  switch (kind) {
    case 'b':
      out += '\b';
      break;
    case 't':
      out += '\t';
      break;
    case 'n':
      out += '\n';
      break;
    case 'f':
      out += '\f';
      break;
    case 'r':
      out += '\r';
      break;
    case '"':
      out += '"';
      break;
    case '\\':
      out += '\\';
      break;
    case 'u':
    case 'U': {
      const std::size_t digits = kind == 'u' ? 4 : 8;
      char32_t cp = 0;
      for (std::size_t i = 0; i < digits; ++i) {
        const int v = hex_value(c.peek(2 + i));
        if (v < 0) {
          return c.fail(
              "invalid unicode escape: expected " + std::to_string(digits) + " hexadecimal digits",
              Span{start, std::min(start + 2 + i + 1, c.text().size())});
        }
        // Eight hexadecimal digits fill exactly 32 bits, so the value cannot overflow.
        cp = cp * 16 + static_cast<char32_t>(v);
      }
      if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return c.fail("invalid unicode escape: not a unicode scalar value",
                      Span{start, start + 2 + digits});
      }
      util::append_utf8(out, cp);
      // Returns directly because this escape is 6 or 10 characters long, not the 2 skipped below.
      c.advance(2 + digits);
      return true;
    }
    default:
      return c.fail("invalid escape sequence", Span{start, std::min(start + 2, c.text().size())});
  }
  c.advance(2);
  return true;
}

// Picks the message for a byte that stopped a single-line string and returns the failure. Callers
// must have dealt with the closing quote and the backslash first, since whatever is left over is
// reported as a control character.
bool fail_at_byte(Cursor& c, const char* quote_name) {
  if (c.at_end()) return c.fail_here(std::string("unterminated ") + quote_name);
  const char ch = c.peek();
  if (ch == '\n' || (ch == '\r' && c.peek(1) == '\n')) {
    return c.fail_here(std::string("unterminated ") + quote_name);
  }
  if (ch == '\r') return c.fail_here("carriage return without a line feed");
  return c.fail_here("control character in string");
}

bool lex_single_line(Cursor& c, String& out, bool escapes) {
  const char quote = escapes ? '"' : '\'';
  const char* name = escapes ? "basic string" : "literal string";
  c.advance();
  for (;;) {
    copy_plain_run(c, out.text, escapes);
    if (c.at_end()) return fail_at_byte(c, name);
    const char ch = c.peek();
    if (ch == quote) {
      c.advance();
      return true;
    }
    // Reached in basic strings only: the literal table treats a backslash as plain, so the run
    // copies it.
    if (ch == '\\') {
      if (!lex_escape(c, out.text)) return false;
      continue;
    }
    return fail_at_byte(c, name);
  }
}

// After a backslash that ends a line: true when only blanks follow up to the newline.
bool is_line_ending_backslash(const Cursor& c) {
  std::size_t i = 1;
  while (c.peek(i) == ' ' || c.peek(i) == '\t') ++i;
  return c.peek(i) == '\n' || (c.peek(i) == '\r' && c.peek(i + 1) == '\n');
}

bool lex_multi_line(Cursor& c, String& out, bool escapes) {
  const char quote = escapes ? '"' : '\'';
  const char* name = escapes ? "multi-line basic string" : "multi-line literal string";
  const std::string_view text = c.text();
  c.advance(3);
  c.take_newline();  // a newline right after the opening quotes is not part of the text
  for (;;) {
    copy_plain_run(c, out.text, escapes);
    if (c.at_end()) return c.fail_here(std::string("unterminated ") + name);
    const char ch = c.peek();
    if (ch == quote) {
      // Quotes are counted as a whole run because the closing three are the last of it. One or two
      // are text; five are two quotes of text and the end, so 5 - 3 = 2 are appended; six or more
      // are an error.
      std::size_t quotes = 0;
      while (c.peek(quotes) == quote && c.pos() + quotes < text.size()) ++quotes;
      if (quotes < 3) {
        out.text.append(quotes, quote);
        c.advance(quotes);
        continue;
      }
      if (quotes > 5) {
        return c.fail(std::string("too many quotes at the end of a ") + name,
                      Span{c.pos(), c.pos() + quotes});
      }
      out.text.append(quotes - 3, quote);
      c.advance(quotes);
      return true;
    }
    if (ch == '\\') {
      // Has to be tested before lex_escape, which rejects a backslash followed by a blank or a
      // newline.
      if (is_line_ending_backslash(c)) {
        c.advance();
        // Swallows blanks and newlines across several lines up to the next other character, so the
        // text resumes there with nothing in between.
        while (!c.at_end()) {
          const char w = c.peek();
          if (w == ' ' || w == '\t') {
            c.advance();
          } else if (!c.take_newline()) {
            break;
          }
        }
        continue;
      }
      if (!lex_escape(c, out.text)) return false;
      continue;
    }
    if (c.take_newline()) {
      out.text += '\n';  // CRLF reads as LF, so the text does not depend on the checkout
      continue;
    }
    // take_newline has already accepted a CRLF, so a carriage return seen here stands alone.
    if (ch == '\r') return c.fail_here("carriage return without a line feed");
    return c.fail_here("control character in string");
  }
}

}  // namespace

// The cursor must be on a quote: a character other than a double quote is taken as the literal
// delimiter.
bool lex_string(Cursor& cursor, String& out, bool allow_multiline) {
  const char quote = cursor.peek();
  const bool escapes = quote == '"';
  // Two quotes followed by something else are an empty single-line string, so the third one
  // decides.
  const bool triple = cursor.peek(1) == quote && cursor.peek(2) == quote;
  if (triple) {
    if (!allow_multiline) {
      return cursor.fail("a multi-line string cannot be a key",
                         Span{cursor.pos(), cursor.pos() + 3});
    }
    out.style = escapes ? StringStyle::kMultilineBasic : StringStyle::kMultilineLiteral;
    return lex_multi_line(cursor, out, escapes);
  }
  out.style = escapes ? StringStyle::kBasic : StringStyle::kLiteral;
  return lex_single_line(cursor, out, escapes);
}

}  // namespace vell::toml::detail
