#pragma once
// The results of a verify run indexed by the names they can answer to, so that finding the
// results of every link takes time proportional to the links plus the results instead of
// their product. The index only narrows the search: every result it offers is checked with
// the full name test, and results keep their order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/evidence/name_pattern.hpp"
#include "core/evidence/test_result.hpp"

namespace vell::evidence {

class ResultIndex {
 public:
  /// `results` must outlive the index.
  explicit ResultIndex(const std::vector<TestResult>& results);

  /// The positions, ascending, of the results that answer `pattern` by name.
  std::vector<std::size_t> matching(const NamePattern& pattern) const;

 private:
  using Keys = std::vector<std::pair<std::uint64_t, std::uint32_t>>;  // hash, result position

  void add_offers(const Keys& keys, std::string_view text, std::vector<std::size_t>& out) const;

  const std::vector<TestResult>& results_;
  std::vector<std::vector<std::string>> candidates_;  // candidate_names of each result
  Keys endings_;  // every ending after a separator of the texts a plain name is compared with
  Keys words_;    // every separator-free word of the texts a group name is searched in
};

}  // namespace vell::evidence
