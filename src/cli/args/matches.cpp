/*
 * Stores the per-argument state that the parser writes and the extractor reads. Occurrences count
 * only what was typed, while values may also come from defaults. That difference lets callers tell
 * a given argument from a defaulted one.
 */
#include "cli/args/matches.hpp"

namespace vell::cli::args {

void Matches::mark(std::string_view id, std::size_t position) {
  auto [it, inserted] = entries_.try_emplace(std::string(id));
  // Tests the count because the entry may already exist: for positionals the parser adds the value
  // before the mark.
  if (it->second.occurrences == 0) it->second.first_position = position;
  ++it->second.occurrences;
}

void Matches::add_value(std::string_view id, std::string value) {
  entries_[std::string(id)].values.push_back(std::move(value));
}

void Matches::set_defaults(std::string_view id, std::vector<std::string> values) {
  entries_[std::string(id)].values = std::move(values);
}

bool Matches::contains(std::string_view id) const {
  auto it = entries_.find(id);
  return it != entries_.end() && (it->second.occurrences > 0 || !it->second.values.empty());
}

std::size_t Matches::occurrences(std::string_view id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? 0 : it->second.occurrences;
}

std::size_t Matches::first_position(std::string_view id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? static_cast<std::size_t>(-1) : it->second.first_position;
}

const std::vector<std::string>& Matches::values(std::string_view id) const {
  // Gives unknown ids an empty vector that outlives the call, since a reference is returned.
  static const std::vector<std::string> kNone;
  auto it = entries_.find(id);
  return it == entries_.end() ? kNone : it->second.values;
}

}  // namespace vell::cli::args
