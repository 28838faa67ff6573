#include "core/validation/shall_sentence.hpp"

#include <cstddef>
#include <string>

#include "util/utf8.hpp"

namespace vell::validation {
namespace {

// A "." ends a sentence only before white space or at the very end, so "2.5" and "e.g.x" do
// not; "!" and "?" always do.
std::size_t count_sentence_ends(std::string_view statement) {
  std::size_t ends = 0;
  for (std::size_t at = 0; at < statement.size(); ++at) {
    const char c = statement[at];
    if (c == '!' || c == '?') {
      ++ends;
    } else if (c == '.') {
      if (at + 1 == statement.size()) {
        ++ends;
      } else {
        const util::CodePoint next = util::decode_code_point(statement, at + 1);
        if (next.valid && util::is_unicode_whitespace(next.value)) ++ends;
      }
    }
  }
  return ends;
}

// Lowered exactly as util::to_lower lowers, without decoding characters when every byte is
// ASCII, as statements mostly are: there only A to Z change. Other text can lower into ASCII
// (the Kelvin sign into "k"), so it takes the full mapping.
std::string lowered(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return util::to_lower(text);
  }
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool is_single_shall_sentence_violation(std::string_view statement,
                                        std::span<const std::string> shall_keywords) {
  if (count_sentence_ends(statement) != 1) return true;
  const std::string text = lowered(statement);
  for (const std::string& keyword : shall_keywords) {
    if (text.find(lowered(keyword)) != std::string::npos) return false;
  }
  return true;
}

}  // namespace vell::validation
