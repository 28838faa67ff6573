/*
 * Turns values into TOML text that fits after an equals sign. Strings are scanned once for the
 * characters that matter, and the result picks the plainest style that can hold them; keys get a
 * smaller choice, since they must stay on one line. Date-times are put together from zero-padded
 * numbers according to their kind. Arrays and inline tables recurse through the write tree, and
 * free values are first converted to that tree so both share one set of rules.
 */
#include "toml/inline.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "util/float_text.hpp"

namespace vell::toml {
namespace {

// Takes an unsigned byte because UTF-8 bytes from 0x80 up could be negative as plain char and
// would then pass the test for below 0x20.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// What decides a string's style.
struct StringFacts {
  // A carriage return counts, so text with CRLF line ends can only take a style with escapes.
  bool control = false;  // other than tab and newline
  bool backslash = false;
  bool newline = false;
  bool double_quote = false;
  bool single_quote = false;
  std::size_t double_run = 0;  // longest run of double quotes
  std::size_t single_run = 0;
};

StringFacts facts_of(std::string_view text) {
  StringFacts facts;
  std::size_t double_run = 0;
  std::size_t single_run = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Any other character resets the run: a""b" has a longest run of 2, not 3.
    double_run = c == '"' ? double_run + 1 : 0;
    single_run = c == '\'' ? single_run + 1 : 0;
    facts.double_run = std::max(facts.double_run, double_run);
    facts.single_run = std::max(facts.single_run, single_run);
    if (c == '\\') facts.backslash = true;
    if (c == '\n') facts.newline = true;
    if (c == '"') facts.double_quote = true;
    if (c == '\'') facts.single_quote = true;
    if (is_control(byte) && c != '\t' && c != '\n') facts.control = true;
  }
  return facts;
}

void append_unicode_escape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u00";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// The body of a basic string; a multi-line body keeps newlines and escapes only a
// double quote that would make a third in a row.
std::string escape_basic(std::string_view text, bool multiline) {
  std::string out;
  std::size_t quotes_before = 0;  // unescaped double quotes just written
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      // Four quotes in a multi-line body become ""\"": the third is escaped and restarts the
      // count, so the fourth stays plain. Up to two plain quotes may end the body, which TOML
      // allows right before the closing delimiter.
      if (!multiline || quotes_before == 2) {
        out += "\\\"";
        quotes_before = 0;
      } else {
        out += '"';
        ++quotes_before;
      }
      continue;
    }
    quotes_before = 0;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += multiline ? "\n" : "\\n";
        break;
      default:
        if (is_control(byte)) {
          append_unicode_escape(out, byte);
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string multiline(std::string_view delimiter, bool newline, std::string_view body) {
  std::string out(delimiter);
  // TOML drops a newline directly after the opening delimiter, so this extra one is lost on
  // reading and a newline that begins the text itself survives.
  if (newline) out += '\n';
  out += body;
  out += delimiter;
  return out;
}

// The width counts digits only and the sign goes in front: -5 at width 4 gives -0005.
void append_padded(std::string& out, long value, std::size_t width) {
  const std::string digits = std::to_string(std::labs(value));
  if (value < 0) out += '-';
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

void append_time(std::string& out, const LocalTime& time) {
  append_padded(out, time.hour, 2);
  out += ':';
  append_padded(out, time.minute, 2);
  // Seconds may be left out only when there is no fraction, since a fraction has to follow them.
  if (!time.seconds_written && time.fraction_digits == 0) return;
  out += ':';
  append_padded(out, time.second, 2);
  if (time.fraction_digits == 0) return;
  std::string fraction = std::to_string(time.nanosecond);
  // Leading zeros restore the place value before trailing ones are cut: 500000 ns becomes
  // 000500000, then 0005. One digit is always kept, so a written fraction of zero prints as .0.
  fraction.insert(0, 9 - std::min<std::size_t>(9, fraction.size()), '0');
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  out += '.';
  out += fraction;
}

}  // namespace

std::string basic_string(std::string_view text) { return "\"" + escape_basic(text, false) + "\""; }

std::string quote_string(std::string_view text) {
  const StringFacts f = facts_of(text);
  // Tabs and single quotes do not prevent this style; a tab comes out as \t.
  if (!f.double_quote && !f.control && !f.backslash && !f.newline) {
    return "\"" + escape_basic(text, false) + "\"";
  }
  // Reached with a backslash or double quote present. Literal strings have no escapes, so the text
  // goes in unchanged, as in 'C:\dir', and a single quote inside would end it early.
  if (!f.control && !f.newline && !f.single_quote) return "'" + std::string(text) + "'";
  // Serves text with line breaks or with both quote kinds, such as it's "x", as long as nothing in
  // it needs an escape for a backslash or a run of three quotes.
  if (!f.control && !f.backslash && f.double_run < 3) {
    return multiline("\"\"\"", f.newline, escape_basic(text, true));
  }
  // The body is raw here, so three single quotes in a row would close the string.
  if (!f.control && f.single_run < 3) return multiline("'''", f.newline, text);
  // What remains needs escapes; line feeds stay real, while a carriage return before one is
  // written as \r.
  if (f.newline) return multiline("\"\"\"", true, escape_basic(text, true));
  return "\"" + escape_basic(text, false) + "\"";
}

// An empty key is not bare and comes out as a pair of double quotes.
std::string key_text(std::string_view key) {
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
  if (bare) return std::string(key);
  // Unlike in the string scan, a newline counts as control here, which forces the escaped form and
  // keeps the key on one line.
  const bool control = std::any_of(key.begin(), key.end(), [](char c) {
    return c != '\t' && is_control(static_cast<unsigned char>(c));
  });
  const bool needs_escape = key.find_first_of("\"\\") != std::string_view::npos;
  if (needs_escape && !control && key.find('\'') == std::string_view::npos) {
    return "'" + std::string(key) + "'";
  }
  return "\"" + escape_basic(key, false) + "\"";
}

std::string date_time_text(const DateTime& value) {
  std::string out;
  if (value.kind != DateTimeKind::kLocalTime) {
    append_padded(out, value.date.year, 4);
    out += '-';
    append_padded(out, value.date.month, 2);
    out += '-';
    append_padded(out, value.date.day, 2);
  }
  if (value.kind == DateTimeKind::kLocalDate) return out;
  if (value.kind != DateTimeKind::kLocalTime) out += 'T';
  append_time(out, value.time);
  if (value.kind != DateTimeKind::kOffsetDateTime) return out;
  if (value.zulu) {
    out += 'Z';
  } else {
    // The sign is taken from the whole offset because the hour part may be zero: -30 gives -00:30,
    // and -330 gives -05:30.
    out += value.offset_minutes < 0 ? '-' : '+';
    const int minutes = std::abs(value.offset_minutes);
    append_padded(out, minutes / 60, 2);
    out += ':';
    append_padded(out, minutes % 60, 2);
  }
  return out;
}

std::string render_inline(const WriteNode& node, Mode mode) {
  return std::visit(
      [mode](const auto& data) -> std::string {
        using V = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<V, std::string>) {
          return quote_string(data);
        } else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::uint64_t>) {
          return std::to_string(data);
        } else if constexpr (std::is_same_v<V, double>) {
          return util::float_to_toml(data);
        } else if constexpr (std::is_same_v<V, bool>) {
          return data ? "true" : "false";
        } else if constexpr (std::is_same_v<V, DateTime>) {
          return date_time_text(data);
        } else if constexpr (std::is_same_v<V, std::vector<WriteNode>>) {
          std::string out = "[";
          // Every element gets a trailing comma, which TOML allows in arrays; shorter arrays stay
          // on one line in either mode.
          if (mode == Mode::kPretty && data.size() >= 2) {
            for (const WriteNode& item : data) out += "\n    " + render_inline(item, mode) + ",";
            return out + "\n]";
          }
          for (std::size_t i = 0; i < data.size(); ++i) {
            if (i != 0) out += ", ";
            out += render_inline(data[i], mode);
          }
          return out + "]";
        } else {
          // Without this case an empty table would come out with two spaces between its braces.
          if (data.entries.empty()) return "{}";
          std::string out = "{ ";
          for (std::size_t i = 0; i < data.entries.size(); ++i) {
            if (i != 0) out += ", ";
            out +=
                key_text(data.entries[i].key) + " = " + render_inline(data.entries[i].value, mode);
          }
          return out + " }";
        }
      },
      node.data);
}

std::string render_inline(const FreeValue& value) {
  return render_inline(free_to_node(value), Mode::kPlain);
}

}  // namespace vell::toml
