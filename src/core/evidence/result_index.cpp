#include "core/evidence/result_index.hpp"

#include <algorithm>

namespace vell::evidence {
namespace {

bool is_separator_byte(char c) { return is_name_separator(static_cast<unsigned char>(c)); }

// Calls `visit` with each separator-free word of the text.
template <class Visit>
void for_each_word(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator_byte(text[i])) {
      visit(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

}  // namespace

ResultIndex::ResultIndex(const std::vector<const NamePattern*>& patterns)
    : patterns_(patterns), offered_(patterns.size(), 0) {
  names_.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const auto link = static_cast<std::uint32_t>(i);
    const NamePattern& pattern = *patterns[i];
    const auto& entries = pattern.patterns();
    if (pattern.group()) {
      // A bounded occurrence of the group name starts with a whole word of the text.
      const std::string_view name = entries.front().text;
      const auto separator = std::find_if(name.begin(), name.end(), is_separator_byte);
      if (name.empty() || separator == name.begin()) {
        everywhere_.push_back(link);
      } else {
        words_[name.substr(0, static_cast<std::size_t>(separator - name.begin()))].push_back(link);
      }
      continue;
    }
    const bool has_template = std::any_of(entries.begin(), entries.end(),
                                          [](const auto& entry) { return entry.regex.has_value(); });
    if (has_template) {
      everywhere_.push_back(link);
      continue;
    }
    for (const NamePattern::Entry& entry : entries) {
      shortest_name_ = names_.empty() ? entry.text.size() : std::min(shortest_name_, entry.text.size());
      longest_name_ = std::max(longest_name_, entry.text.size());
      Links& links = names_[entry.text];
      if (links.empty() || links.back() != link) links.push_back(link);
    }
  }
}

std::vector<std::uint32_t> ResultIndex::links_answered_by(const TestResult& result) {
  ++offer_round_;
  std::vector<std::uint32_t> answered;
  candidate_names(result, candidates_);
  const std::vector<std::string>& candidates = candidates_;
  auto offer = [&](std::uint32_t link) {
    // A link may be reached through several texts of one result; it is checked once.
    if (offered_[link] == offer_round_) return;
    offered_[link] = offer_round_;
    if (patterns_[link]->matches(result, candidates)) answered.push_back(link);
  };
  auto look_up = [&](const std::unordered_map<std::string_view, Links>& index,
                     std::string_view text) {
    if (auto found = index.find(text); found != index.end()) {
      for (std::uint32_t link : found->second) offer(link);
    }
  };
  // The text and each of its endings that starts right after a separator, of those as long
  // as some indexed name: an ending after byte i is size - i - 1 long, so only separators in
  // a window near the end need looking at.
  auto look_up_endings = [&](std::string_view text) {
    if (names_.empty() || text.size() < shortest_name_) return;
    if (text.size() <= longest_name_) look_up(names_, text);
    const std::size_t first =
        text.size() > longest_name_ + 1 ? text.size() - longest_name_ - 1 : 0;
    for (std::size_t i = first; i < text.size() - shortest_name_; ++i) {
      if (is_separator_byte(text[i])) look_up(names_, text.substr(i + 1));
    }
  };
  for (const std::string& candidate : candidates) {
    // The texts the rules compare with a plain name: the candidate, its base name and the
    // parts before a parameter bracket and before the last slash. All are parts of the
    // candidate: none is as long as an indexed name when the candidate is not.
    const std::string_view text = candidate;
    if (text.size() >= shortest_name_ && !names_.empty()) {
      look_up_endings(text);
      const std::string_view base = base_name(text);
      if (base != text) look_up_endings(base);
      if (const std::size_t open = text.find('['); open != std::string_view::npos) {
        look_up_endings(text.substr(0, open));
      }
      if (const std::size_t slash = text.rfind('/'); slash != std::string_view::npos) {
        look_up_endings(text.substr(0, slash));
      }
    }
    if (!words_.empty()) {
      for_each_word(text, [&](std::string_view word) { look_up(words_, word); });
    }
  }
  if (!words_.empty()) {
    for_each_word(result.classname, [&](std::string_view word) { look_up(words_, word); });
  }
  for (std::uint32_t link : everywhere_) offer(link);
  return answered;
}

std::vector<std::vector<std::size_t>> ResultIndex::match(const std::vector<TestResult>& results) {
  std::vector<std::vector<std::size_t>> matched(patterns_.size());
  for (std::size_t r = 0; r < results.size(); ++r) {
    for (std::uint32_t link : links_answered_by(results[r])) matched[link].push_back(r);
  }
  return matched;
}

}  // namespace vell::evidence
