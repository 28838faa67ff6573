/*
 * Wraps util::Regex so that a failed compile, an engine error and a plain miss all reach callers
 * as no match.
 */
#include "core/scan/pattern.hpp"

namespace vell::scan {

Pattern::Pattern(std::string_view text) {
  if (auto compiled = util::Regex::compile(text)) regex_ = std::move(compiled).value();
}

std::optional<util::Captures> Pattern::search(std::string_view subject) const {
  if (!regex_) return std::nullopt;
  auto found = regex_->search(subject);
  if (!found) return std::nullopt;
  return std::move(found).value();
}

bool Pattern::matches(std::string_view subject) const {
  if (!regex_) return false;
  auto found = regex_->is_match(subject);
  // `found` alone says only that the engine finished; `*found` is its answer.
  return found && *found;
}

std::optional<std::string_view> first_group(const util::Captures& captures, std::size_t first,
                                            std::size_t last) {
  // `last` is inclusive, and a group that matched empty text still wins: the title '' in
  // each_title skips group 1 and returns group 2, empty.
  for (std::size_t index = first; index <= last; ++index) {
    if (auto text = captures.group(index)) return text;
  }
  return std::nullopt;
}

}  // namespace vell::scan
