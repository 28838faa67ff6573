#pragma once
// The work of `vell verify` once the set is validated and the source tree scanned: read the
// result files, match them to the links, record the runs in the evidence and save it when
// asked to and something changed. The command only loads, calls this and renders.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/evidence/activity_run.hpp"
#include "core/evidence/evidence_change.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/model/vell_error.hpp"
#include "core/scan/source_link.hpp"

namespace vell::evidence {

enum class VerifyMode { kWrite, kCheck, kDryRun };

struct VerifyRun {
  std::size_t test_results = 0;               // all files, skipped cases included
  std::map<std::string, ActivityRun> runs;    // by activity
  std::vector<EvidenceChange> changes;        // in activity order
  bool written = false;                       // the evidence file was saved
  std::optional<std::string> commit;          // HEAD, when there is one
  std::vector<const scan::SourceLink*> unattached;      // links without a test, scan order
  std::vector<const scan::SourceLink*> not_in_results;  // linked tests whose activity has no run

  bool any_failed() const;
  bool any_ambiguous() const;
  /// Results were read but none answered a linked test.
  bool nothing_matched() const { return test_results > 0 && runs.empty(); }
  /// 1 for a failed or ambiguous run, changes under --check, or results that matched nothing.
  int exit_code(VerifyMode mode) const;
};

/// Reads the result files in the order given (the first that fails ends the call), matches
/// them to `links`, loads the evidence under the set's root, records the runs against HEAD
/// and saves when `mode` is kWrite and a change was made (reported or not).
model::Result<VerifyRun> verify_results(const ValidatedSet& set,
                                        const std::vector<scan::SourceLink>& links,
                                        const std::vector<std::filesystem::path>& result_files,
                                        VerifyMode mode, std::string_view written_by);

}  // namespace vell::evidence
