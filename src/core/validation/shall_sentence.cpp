#include "core/validation/shall_sentence.hpp"

#include <cstddef>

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

}  // namespace

bool is_single_shall_sentence_violation(std::string_view statement,
                                        std::span<const std::string> shall_keywords) {
  if (count_sentence_ends(statement) != 1) return true;
  const std::string lowered = util::to_lower(statement);
  for (const std::string& keyword : shall_keywords) {
    if (lowered.find(util::to_lower(keyword)) != std::string::npos) return false;
  }
  return true;
}

}  // namespace vell::validation
