/*
 * Turns version text into a SemVer, writes one back as text, and ranks two of them by precedence.
 * Parser walks the input once from left to right: three numbers joined by dots, then an optional
 * part after '-', then an optional part after '+', with nothing left over. Its steps share one
 * cursor, so they must run in that order, and the first failure ends the parse with a message that
 * names the component and, where a character is at fault, quotes it. Ranking relies on what
 * parsing has already ruled out, such as leading zeros in numeric identifiers.
 */
#include "util/semver.hpp"

#include <utf8proc.h>

#include <cstddef>
#include <limits>
#include <vector>

#include "util/utf8.hpp"

namespace vell::util {

namespace {

// These labels are spliced into error messages after words such as "while parsing", "after" or
// "in", so they have to read as noun phrases.
constexpr std::string_view kMajor = "major version number";
constexpr std::string_view kMinor = "minor version number";
constexpr std::string_view kPatch = "patch version number";
constexpr std::string_view kPreRelease = "pre-release identifier";
constexpr std::string_view kBuild = "build metadata";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Empty text gives true, so callers that care must rule it out first, as identifiers() does.
bool is_all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) {
      return false;
    }
  }
  return true;
}

// Characters shown as an escape: controls, format and private-use characters, surrogates,
// unassigned code points and every separator but the plain space.
bool is_unprintable(char32_t code_point) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code_point))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_ZS:
      return code_point != U' ';
    default:
      return false;
  }
}

// A combining character would fuse with the opening quote, so it is escaped too. The emoji
// modifiers extend a grapheme cluster but are not combining characters.
bool is_grapheme_extend(char32_t code_point) {
  if (code_point >= 0x1F3FB && code_point <= 0x1F3FF) {
    return false;
  }
  const utf8proc_property_t* property =
      utf8proc_get_property(static_cast<utf8proc_int32_t>(code_point));
  return property->boundclass == UTF8PROC_BOUNDCLASS_EXTEND;
}

std::string hex(char32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  // Digits come out lowest first and are put in front: 0x301 yields 1, then 0, then 3, giving
  // "301". Testing at the end makes zero print as "0" instead of nothing.
  do {
    digits.insert(digits.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return digits;
}

// Writes the first character of `rest` as a quoted character literal, e.g. 'v', '\t' or
// '\u{301}'. A byte that does not start valid UTF-8 stands for U+FFFD.
std::string char_literal(std::string_view rest) {
  utf8proc_int32_t decoded = 0;
  // The view need not be null-terminated, so its length is passed to bound the read.
  utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(rest.data()),
                                             static_cast<utf8proc_ssize_t>(rest.size()), &decoded);
  char32_t code_point = length > 0 ? static_cast<char32_t>(decoded) : U'\uFFFD';
  switch (code_point) {
    case U'\t':
      return "'\\t'";
    case U'\r':
      return "'\\r'";
    case U'\n':
      return "'\\n'";
    case U'\'':
      return "'\\''";
    case U'\\':
      return "'\\\\'";
    case U'\0':
      return "'\\0'";
    default:
      break;
  }
  if (is_unprintable(code_point) || is_grapheme_extend(code_point)) {
    return "'\\u{" + hex(code_point) + "}'";
  }
  // Four bytes is the longest UTF-8 encoding of a code point, and the returned size says how many
  // were written.
  utf8proc_uint8_t encoded[4];
  utf8proc_ssize_t size = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code_point), encoded);
  return "'" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size)) +
         "'";
}

std::string concat(std::string_view a, std::string_view b) {
  std::string text(a);
  text.append(b);
  return text;
}

// Single-use: the cursor only moves forward, so each parse needs a fresh object.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Expected<SemVer, std::string> parse() {
    if (text_.empty()) {
      return unexpected(std::string("empty string, expected a semver version"));
    }
    SemVer version;
    auto major = number(kMajor);
    if (!major) return unexpected(std::move(major).error());
    if (auto dot = expect_dot(kMajor); !dot) return unexpected(std::move(dot).error());
    auto minor = number(kMinor);
    if (!minor) return unexpected(std::move(minor).error());
    if (auto dot = expect_dot(kMinor); !dot) return unexpected(std::move(dot).error());
    auto patch = number(kPatch);
    if (!patch) return unexpected(std::move(patch).error());
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;

    // Tracks the last component read, so that leftover text is reported against it: "1.2.3-rc.1 "
    // fails with "unexpected character ' ' after pre-release identifier".
    std::string_view last = kPatch;
    // The '-' test must come before the '+' test. In "1.0.0+a-b" the hyphen is simply part of the
    // build text, because identifiers may contain one.
    if (at('-')) {
      ++pos_;
      auto pre_release = identifiers(kPreRelease, /*numbers_canonical=*/true);
      if (!pre_release) return unexpected(std::move(pre_release).error());
      version.pre_release = std::string(*pre_release);
      last = kPreRelease;
    }
    if (at('+')) {
      ++pos_;
      auto build = identifiers(kBuild, /*numbers_canonical=*/false);
      if (!build) return unexpected(std::move(build).error());
      version.build = std::string(*build);
      last = kBuild;
    }
    if (pos_ < text_.size()) {
      return unexpected(unexpected_after(last));
    }
    return version;
  }

 private:
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  std::string current_char() const { return char_literal(text_.substr(pos_)); }

  // Needs a character at the cursor; callers check for the end of input first.
  std::string unexpected_after(std::string_view what) const {
    return "unexpected character " + current_char() + concat(" after ", what);
  }

  // Reads a version number: ASCII digits, no leading zero, at most the largest u64.
  Expected<std::uint64_t, std::string> number(std::string_view what) {
    if (pos_ == text_.size()) {
      return unexpected(concat("unexpected end of input while parsing ", what));
    }
    if (!is_digit(text_[pos_])) {
      return unexpected("unexpected character " + current_char() + concat(" while parsing ", what));
    }
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      // Fires only on a second digit, so "0" is accepted while "01" is rejected.
      if (pos_ > start && text_[start] == '0') {
        return unexpected(concat("invalid leading zero in ", what));
      }
      auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
      // 1844674407370955161, a next digit of 5 gives a limit of 1844674407370955161 and passes,
      // reaching the maximum exactly; a 6 lowers the limit to 1844674407370955160 and is refused.
      if (value > (kMax - digit) / 10) {
        return unexpected("value of " + concat(what, " exceeds u64::MAX"));
      }
      value = value * 10 + digit;
      ++pos_;
    }
    return value;
  }

  // Running out of input is reported as still parsing the preceding component, so "1.2" fails with
  // "unexpected end of input while parsing minor version number".
  Expected<void, std::string> expect_dot(std::string_view after) {
    if (pos_ == text_.size()) {
      return unexpected(concat("unexpected end of input while parsing ", after));
    }
    if (text_[pos_] != '.') {
      return unexpected(unexpected_after(after));
    }
    ++pos_;
    return {};
  }

  // Reads dot-separated identifiers; with `numbers_canonical`, a digits-only identifier of two
  // or more digits may not start with "0".
  Expected<std::string_view, std::string> identifiers(std::string_view what,
                                                      bool numbers_canonical) {
    const std::size_t start = pos_;
    while (true) {
      const std::size_t segment = pos_;
      while (pos_ < text_.size() && is_identifier_char(text_[pos_])) {
        ++pos_;
      }
      std::string_view identifier = text_.substr(segment, pos_ - segment);
      // Catches a missing first identifier, a doubled dot and a trailing dot alike: "1.2.3-",
      // "1.2.3-a..b" and "1.2.3-a." all stop here.
      if (identifier.empty()) {
        return unexpected(concat("empty identifier segment in ", what));
      }
      // Only purely numeric identifiers are restricted: "0" and "01a" pass, "01" does not. Build
      // metadata skips the test, so "+001" is kept as written.
      if (numbers_canonical && identifier.size() > 1 && identifier[0] == '0' &&
          is_all_digits(identifier)) {
        return unexpected(concat("invalid leading zero in ", what));
      }
      if (!at('.')) {
        break;
      }
      ++pos_;
    }
    // The result is a view into the input with its dots kept; parse() copies it into the SemVer,
    // which therefore does not depend on the caller's text.
    return text_.substr(start, pos_ - start);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Numeric identifiers sort numerically and before alphanumeric ones, which sort bytewise.
// Numbers carry no leading zeros, so a shorter number is the smaller one whatever its size.
std::weak_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool a_numeric = is_all_digits(a);
  bool b_numeric = is_all_digits(b);
  if (a_numeric && b_numeric) {
    // Comparing lengths avoids converting to an integer, which could overflow because identifiers
    // have no size limit. "9" sorts before "10" by length; at equal length, byte order is numeric
    // order.
    if (a.size() != b.size()) {
      return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric) {
    return a_numeric ? std::weak_ordering::less : std::weak_ordering::greater;
  }
  return a.compare(b) <=> 0;
}

}  // namespace

Expected<SemVer, std::string> SemVer::parse(std::string_view text) { return Parser(text).parse(); }

// The separators appear only with a non-empty part, so a parsed version is written back exactly as
// it was read.
std::string SemVer::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) {
    text += "-" + pre_release;
  }
  if (!build.empty()) {
    text += "+" + build;
  }
  return text;
}

// Build metadata is never consulted, so versions that differ only there compare as equivalent
// without being equal; hence the weak ordering.
std::weak_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // With true ordered above false, the version whose pre-release is empty comes out greater, and
  // two releases tie. Returning here also keeps empty text out of the identifier comparison below.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // A release outranks every pre-release of the same numbers.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  std::vector<std::string_view> left = split(a.pre_release, '.');
  std::vector<std::string_view> right = split(b.pre_release, '.');
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (auto order = compare_identifier(left[i], right[i]); order != 0) return order;
  }
  // When all shared identifiers tie, the longer list wins: "alpha" sorts before "alpha.1".
  return left.size() <=> right.size();
}

}  // namespace vell::util
