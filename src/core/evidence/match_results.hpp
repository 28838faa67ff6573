#pragma once
// Joining the repository's source links with the test results of a verify run: one run per
// activity that had a linked test answered by a result. False matches are guarded against
// three ways: a result that names its source file must name the link's file, results that
// plausibly come from the link's file are preferred (for a link in a Python file, whose
// runners always name the module, the only ones taken), and a link answered by tests of
// several sources is reported as ambiguous instead of being credited.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/activity_run.hpp"
#include "core/evidence/name_pattern.hpp"
#include "core/evidence/test_result.hpp"
#include "core/scan/source_link.hpp"

namespace vell::evidence {

class ResultIndex;

/// Matching fed one result at a time, in the results' order. A result that answers no link
/// is dropped at once, so a result file of any size is matched in memory proportional to
/// the results that count.
class ResultMatching {
 public:
  /// `links` must outlive the matching.
  explicit ResultMatching(const std::vector<scan::SourceLink>& links);
  ~ResultMatching();
  ResultMatching(const ResultMatching&) = delete;
  ResultMatching& operator=(const ResultMatching&) = delete;

  /// The next result.
  void add(const TestResult& result);
  void add(TestResult&& result);
  /// The number of results added.
  std::size_t results_seen() const { return seen_; }
  /// Runs by activity identifier, bytewise; activities without a matched link have none.
  std::map<std::string, ActivityRun> runs() const;

 private:
  bool note_answers(const TestResult& result);

  const std::vector<scan::SourceLink>& links_;
  std::vector<NamePattern> patterns_;
  std::vector<std::size_t> pattern_of_;  // link position -> its pattern (links with a test)
  std::unique_ptr<ResultIndex> index_;
  std::vector<TestResult> kept_;                     // results some link answers to
  std::vector<std::vector<std::size_t>> answering_;  // per pattern, positions in kept_
  std::size_t seen_ = 0;
};

/// Runs by activity identifier, bytewise; activities without a matched link have none.
std::map<std::string, ActivityRun> match_results(const std::vector<scan::SourceLink>& links,
                                                 const std::vector<TestResult>& results);

/// The sorted, distinct source hashes joined by "+"; nothing when a link has no hash; ""
/// for no links.
std::optional<std::string> combined_hash(const std::vector<const scan::SourceLink*>& links);

/// Whether the reported file names the link's file: the shorter of the two component lists
/// is the tail of the longer (reported components split at '/' and '\', each ".." taking
/// away the component before it; one with nothing before it stays).
bool same_file(std::string_view reported, const std::filesystem::path& link_path);

/// Whether `word` occurs in `text` not touching a letter, digit or '_' on either side.
bool contains_word(std::string_view text, std::string_view word);

/// A Rust file under a `tests` directory.
bool is_rs_integration_test(const std::filesystem::path& path);

}  // namespace vell::evidence
