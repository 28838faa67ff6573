#include "core/evidence/result_index.hpp"

#include <algorithm>
#include <functional>

namespace vell::evidence {
namespace {

std::uint64_t key(std::string_view text) { return std::hash<std::string_view>{}(text); }

bool is_separator_byte(char c) { return is_name_separator(static_cast<unsigned char>(c)); }

// The text and each of its endings that starts right after a separator.
void add_endings(std::string_view text, std::uint32_t position,
                 std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys) {
  keys.emplace_back(key(text), position);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_separator_byte(text[i])) keys.emplace_back(key(text.substr(i + 1)), position);
  }
}

void add_words(std::string_view text, std::uint32_t position,
               std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator_byte(text[i])) {
      keys.emplace_back(key(text.substr(start, i - start)), position);
      start = i + 1;
    }
  }
}

void sort_unique(std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

}  // namespace

ResultIndex::ResultIndex(const std::vector<TestResult>& results) : results_(results) {
  candidates_.reserve(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto position = static_cast<std::uint32_t>(i);
    candidates_.push_back(candidate_names(results[i]));
    for (const std::string& candidate : candidates_.back()) {
      // The texts the rules hand to a plain name: the candidate, its base name and the
      // parts before a parameter bracket and before the last slash.
      const std::string_view text = candidate;
      add_endings(text, position, endings_);
      add_endings(base_name(text), position, endings_);
      if (const std::size_t open = text.find('['); open != std::string_view::npos) {
        add_endings(text.substr(0, open), position, endings_);
      }
      if (const std::size_t slash = text.rfind('/'); slash != std::string_view::npos) {
        add_endings(text.substr(0, slash), position, endings_);
      }
      add_words(results[i].classname + " " + candidate, position, words_);
    }
  }
  sort_unique(endings_);
  sort_unique(words_);
}

void ResultIndex::add_offers(const Keys& keys, std::string_view text,
                             std::vector<std::size_t>& out) const {
  const std::uint64_t wanted = key(text);
  auto range = std::equal_range(keys.begin(), keys.end(), std::pair{wanted, std::uint32_t{0}},
                                [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
}

std::vector<std::size_t> ResultIndex::matching(const NamePattern& pattern) const {
  const auto& entries = pattern.patterns();
  std::vector<std::size_t> offered;
  bool everything = false;
  if (pattern.group()) {
    // A bounded occurrence of the group name starts with a whole word of the text.
    const std::string& name = entries.front().text;
    const auto first_separator = std::find_if(name.begin(), name.end(), is_separator_byte);
    if (name.empty() || first_separator == name.begin()) {
      everything = true;
    } else {
      add_offers(words_, std::string_view(name.begin(), first_separator), offered);
    }
  } else {
    for (const NamePattern::Entry& entry : entries) {
      if (entry.regex) {
        // A template can match any text: such links are checked against every result.
        everything = true;
        break;
      }
      add_offers(endings_, entry.text, offered);
    }
  }
  if (everything) {
    offered.resize(results_.size());
    for (std::size_t i = 0; i < offered.size(); ++i) offered[i] = i;
  } else {
    std::sort(offered.begin(), offered.end());
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
  }
  std::vector<std::size_t> matched;
  for (std::size_t i : offered) {
    if (pattern.matches(results_[i], candidates_[i])) matched.push_back(i);
  }
  return matched;
}

}  // namespace vell::evidence
