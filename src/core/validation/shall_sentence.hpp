#pragma once
// The one-normative-sentence rule for requirement statements.

#include <span>
#include <string>
#include <string_view>

namespace vell::validation {

/// True when `statement` breaks the rule: it does not end exactly one sentence, or none of
/// `shall_keywords` occurs in it (case-insensitively, also inside words).
bool is_single_shall_sentence_violation(std::string_view statement,
                                        std::span<const std::string> shall_keywords);

}  // namespace vell::validation
