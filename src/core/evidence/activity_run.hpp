#pragma once
// What the test results given to one verify run say about one verification activity.

#include <optional>
#include <string>
#include <vector>

#include "util/json_writer.hpp"

namespace vell::evidence {

/// A link whose name was answered by tests of two or more sources.
struct Ambiguity {
  std::string link;                     // "<path>:<line> <test_name>"
  std::vector<std::string> candidates;  // "<classname>::<name>" (or the name), sorted, unique

  bool operator==(const Ambiguity&) const = default;
};

struct ActivityRun {
  std::vector<std::string> tests;  // "<path>::<name>" of every test that ran, sorted, unique
  bool any_failed = false;
  std::vector<std::string> missing;  // test names of links without a result that ran
  std::vector<Ambiguity> ambiguous;
  std::optional<std::string> tests_hash;  // combined source hash of all the activity's links

  bool operator==(const ActivityRun&) const = default;
};

/// {"link", "candidates"}.
void write_json(util::JsonWriter& out, const Ambiguity& ambiguity);
/// {"tests", "any_failed", "missing", "ambiguous" (left out when empty)}; no tests_hash.
void write_json(util::JsonWriter& out, const ActivityRun& run);

}  // namespace vell::evidence
