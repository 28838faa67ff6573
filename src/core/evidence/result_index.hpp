#pragma once
// Finding the results that answer each link in one pass over the results: the links' names
// are indexed, and every text a result can be compared under is looked up there ending by
// ending, so the work grows with the links plus the results instead of their product. The
// index only narrows the search: every offer is checked with the full name test, and each
// link's results keep their order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/evidence/name_pattern.hpp"
#include "core/evidence/test_result.hpp"

namespace vell::evidence {

class ResultIndex {
 public:
  /// Indexes the links' name patterns, which must outlive the index.
  explicit ResultIndex(const std::vector<const NamePattern*>& patterns);

  /// The positions (in the given order of patterns) of the patterns the result answers by
  /// name, in no particular order.
  std::vector<std::uint32_t> links_answered_by(const TestResult& result);

  /// For each pattern, the positions of the results that answer it by name, ascending.
  std::vector<std::vector<std::size_t>> match(const std::vector<TestResult>& results);

 private:
  using Links = std::vector<std::uint32_t>;

  std::vector<const NamePattern*> patterns_;
  std::unordered_map<std::string_view, Links> names_;  // plain names and aliases
  std::size_t shortest_name_ = 0;                     // lengths of the indexed names, to skip
  std::size_t longest_name_ = 0;                      // texts no name can equal unhashed
  std::unordered_map<std::string_view, Links> words_;  // first words of group names
  Links everywhere_;  // links that must see every result (title templates)
  std::vector<std::uint64_t> offered_;  // the round in which each link was last offered
  std::uint64_t offer_round_ = 0;
  std::vector<std::string> candidates_;  // of the result being looked up, reused
};

}  // namespace vell::evidence
