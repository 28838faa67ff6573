/*
 * Tells a file's lexical form from its extension and counts the bracket balance of its lines
 * without parsing them. The extension picks a set of flags from a fixed table, and those flags
 * steer the counter, which must be fed lines from top to bottom because an open block comment or
 * triple-quoted string carries over into the next call. The line predicates at the end hold no
 * state and expect text already trimmed, whereas indentation needs the line untrimmed.
 */
#include "core/scan/source_lines.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "util/utf8.hpp"

namespace vell::scan {

namespace {

// The subtraction cannot wrap, because callers pass an index inside the text.
bool triple_at(std::string_view text, std::size_t i, char quote) {
  return text.size() - i >= 3 && text[i] == quote && text[i + 1] == quote && text[i + 2] == quote;
}

constexpr Syntax kPython{.single_quotes = true, .triple_quotes = true, .hash_comments = true};
constexpr Syntax kRuby{.single_quotes = true, .hash_comments = true};
constexpr Syntax kScript{.single_quotes = true, .slash_comments = true};  // JavaScript, TypeScript
constexpr Syntax kCFamily{.slash_comments = true};                        // also Go
constexpr Syntax kTextBlocks{.triple_quotes = true, .slash_comments = true};  // Java, C#
constexpr Syntax kNestingTextBlocks{
    .triple_quotes = true, .slash_comments = true, .nested_comments = true};  // Kotlin, Swift
constexpr Syntax kRust{.slash_comments = true, .nested_comments = true};

// The length is part of the array's type, so adding an extension means raising 28 as well.
constexpr std::array<std::pair<std::string_view, Syntax>, 28> kSyntaxes = {{
    {".py", kPython},    {".pyi", kPython},    {".pyw", kPython},  {".rb", kRuby},
    {".rake", kRuby},    {".js", kScript},     {".jsx", kScript},  {".mjs", kScript},
    {".cjs", kScript},   {".ts", kScript},     {".tsx", kScript},  {".mts", kScript},
    {".cts", kScript},   {".c", kCFamily},     {".h", kCFamily},   {".cc", kCFamily},
    {".cpp", kCFamily},  {".cxx", kCFamily},   {".hpp", kCFamily}, {".hh", kCFamily},
    {".hxx", kCFamily},  {".go", kCFamily},    {".java", kTextBlocks},
    {".cs", kTextBlocks}, {".kt", kNestingTextBlocks}, {".kts", kNestingTextBlocks},
    {".swift", kNestingTextBlocks}, {".rs", kRust},
}};

}  // namespace

Syntax syntax_of(const std::filesystem::path& path) {
  // The comparison is exact: ".PY" matches nothing and gets the empty Syntax, where only double
  // quotes and backticks open strings.
  const std::string extension = path.extension().string();
  const auto found = std::find_if(kSyntaxes.begin(), kSyntaxes.end(),
                                  [&](const auto& entry) { return entry.first == extension; });
  return found == kSyntaxes.end() ? Syntax{} : found->second;
}

std::size_t indentation(std::string_view line) {
  return line.size() - util::trim_whitespace_start(line).size();
}

BracketCounter::Line BracketCounter::count(std::string_view text) {
  // Every character that matters is ASCII and never a UTF-8 continuation byte, so walking
  // bytes gives the same result as walking characters.
  Line line;
  char quote = 0;  // the quote of a string that ends with its line at the latest
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (comment_depth_ > 0) {
      if (c == '*' && next == '/') {
        --comment_depth_;
        ++i;
      } else if (c == '/' && next == '*' && syntax_.nested_comments) {
        ++comment_depth_;
        ++i;
      }
      continue;
    }
    // Placed after the comment branch but before the string branch, so "{" in a string sets the
    // flag and leaves the balance at 0.
    if (c == '{') line.brace = true;
    if (triple_ != 0 || quote != 0) {
      // The escaped character is stepped over, so an escaped quote does not close the string; a
      // backslash at the end of the line just ends the loop.
      if (c == '\\') {
        ++i;
      } else if (triple_ != 0 && triple_at(text, i, triple_)) {
        triple_ = 0;
        i += 2;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    switch (c) {
      case '\'':
        if (!syntax_.single_quotes) break;
        [[fallthrough]];
      case '"':
        // Tried before the plain quote, or three quotes would read as an empty string and a new
        // one that ends with the line.
        if (syntax_.triple_quotes && triple_at(text, i, c)) {
          triple_ = c;
          i += 2;
        } else {
          quote = c;
        }
        break;
      case '`':
        quote = c;
        break;
      case '#':
        if (syntax_.hash_comments) return line;
        break;
      case '/':
        if (!syntax_.slash_comments) break;
        if (next == '/') return line;
        if (next == '*') {
          comment_depth_ = 1;
          ++i;
        }
        break;
      case '{':
        ++line.balance;
        break;
      case '}':
        --line.balance;
        break;
      case '(':
      case '[':
        // The text "f(() => {" balances to 2 with kAll and to 1 with kBraces.
        if (brackets_ == Brackets::kAll) ++line.balance;
        break;
      case ')':
      case ']':
        if (brackets_ == Brackets::kAll) --line.balance;
        break;
      default:
        break;
    }
  }
  return line;
}

bool is_comment_line(std::string_view trimmed) {
  if (trimmed.starts_with("//") || trimmed.starts_with("/*") || trimmed.starts_with("*") ||
      trimmed.starts_with("--")) {
    return true;
  }
  // A line such as "#![no_std]" is neither a comment here nor an attribute below.
  return trimmed.starts_with("#") && !trimmed.starts_with("#[") && !trimmed.starts_with("#![");
}

bool is_attribute_line(std::string_view trimmed) {
  if (trimmed.starts_with("#[") || trimmed.starts_with("@")) return true;
  // The capital letter tells "[Fact]" from a list line such as "[1, 2]".
  return trimmed.size() > 1 && trimmed[0] == '[' && trimmed[1] >= 'A' && trimmed[1] <= 'Z';
}

}  // namespace vell::scan
