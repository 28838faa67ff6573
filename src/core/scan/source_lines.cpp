#include "core/scan/source_lines.hpp"

#include <algorithm>
#include <array>

#include "util/utf8.hpp"

namespace vell::scan {

Quotes quotes_of(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 12> kSingleQuoteStrings = {
      ".py", ".pyi", ".js", ".jsx", ".mjs", ".cjs", ".ts", ".tsx", ".mts", ".cts", ".rb", ".rake"};
  const std::string extension = path.extension().string();
  const bool strings = std::find(kSingleQuoteStrings.begin(), kSingleQuoteStrings.end(),
                                 extension) != kSingleQuoteStrings.end();
  return strings ? Quotes::kAlsoSingle : Quotes::kDoubleAndBacktick;
}

std::size_t indentation(std::string_view line) {
  return line.size() - util::trim_whitespace_start(line).size();
}

long bracket_balance(std::string_view text, Brackets brackets, Quotes quotes) {
  // Every character that matters is ASCII and never a UTF-8 continuation byte, so walking
  // bytes gives the same result as walking characters.
  long balance = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    switch (c) {
      case '"':
      case '`':
        quote = c;
        break;
      case '\'':
        if (quotes == Quotes::kAlsoSingle) quote = c;
        break;
      case '{':
        ++balance;
        break;
      case '}':
        --balance;
        break;
      case '(':
      case '[':
        if (brackets == Brackets::kAll) ++balance;
        break;
      case ')':
      case ']':
        if (brackets == Brackets::kAll) --balance;
        break;
      default:
        break;
    }
  }
  return balance;
}

bool is_comment_line(std::string_view trimmed) {
  if (trimmed.starts_with("//") || trimmed.starts_with("/*") || trimmed.starts_with("*") ||
      trimmed.starts_with("--")) {
    return true;
  }
  return trimmed.starts_with("#") && !trimmed.starts_with("#[") && !trimmed.starts_with("#![");
}

bool is_attribute_line(std::string_view trimmed) {
  if (trimmed.starts_with("#[") || trimmed.starts_with("@")) return true;
  return trimmed.size() > 1 && trimmed[0] == '[' && trimmed[1] >= 'A' && trimmed[1] <= 'Z';
}

}  // namespace vell::scan
