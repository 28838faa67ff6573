#pragma once
// Joining the repository's source links with the test results of a verify run: one run per
// activity that had a linked test answered by a result. False matches are guarded against
// three ways: a result that names its source file must name the link's file, results that
// plausibly come from the link's file are preferred, and a link answered by tests of several
// sources is reported as ambiguous instead of being credited.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/activity_run.hpp"
#include "core/evidence/test_result.hpp"
#include "core/scan/source_link.hpp"

namespace vell::evidence {

/// Runs by activity identifier, bytewise; activities without a matched link have none.
std::map<std::string, ActivityRun> match_results(const std::vector<scan::SourceLink>& links,
                                                 const std::vector<TestResult>& results);

/// The sorted, distinct source hashes joined by "+"; nothing when a link has no hash; ""
/// for no links.
std::optional<std::string> combined_hash(const std::vector<const scan::SourceLink*>& links);

/// Whether the reported file names the link's file: the shorter of the two component lists
/// is the tail of the longer (reported components split at '/' and '\').
bool same_file(std::string_view reported, const std::filesystem::path& link_path);

/// Whether `word` occurs in `text` not touching a letter, digit or '_' on either side.
bool contains_word(std::string_view text, std::string_view word);

/// A Rust file under a `tests` directory.
bool is_rs_integration_test(const std::filesystem::path& path);

}  // namespace vell::evidence
