#pragma once
// The work of `vell verify` once the source tree is scanned, in two stages: reading the result
// files and matching them to the links, which needs nothing of the set, then loading the
// evidence, recording the runs in it and saving it when asked to and something changed.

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
#include "core/evidence/recording_basis.hpp"
#include "core/model/vell_error.hpp"
#include "core/repository/repository_lock.hpp"
#include "core/scan/source_link.hpp"
#include "util/read_file.hpp"

namespace vell::evidence {

enum class VerifyMode { kWrite, kCheck, kDryRun };

struct VerifyRun {
  std::size_t test_results = 0;                         // all files, skipped cases included
  std::map<std::string, ActivityRun> runs;              // by activity
  std::vector<EvidenceChange> changes;                  // in activity order
  bool written = false;                                 // the evidence file was saved
  std::size_t kept_unloaded = 0;                        // records kept: an item file did not load
  std::optional<std::string> commit;                    // HEAD, when there is one
  std::vector<const scan::SourceLink*> unattached;      // links without a test, scan order
  std::vector<const scan::SourceLink*> not_in_results;  // linked tests whose activity has no run

  bool any_failed() const;
  bool any_ambiguous() const;
  /// Results were read but none answered a linked test.
  bool nothing_matched() const { return test_results > 0 && runs.empty(); }
  /// 1 for a failed or ambiguous run, changes under --check, or results that matched nothing.
  int exit_code(VerifyMode mode) const;
};

/// The result files read and matched to the links.
struct MatchedResults {
  std::size_t test_results = 0;             // all files, skipped cases included
  std::map<std::string, ActivityRun> runs;  // by activity
};

/// The matching stage: reads the result files in the order given (the first that fails ends
/// the call, as does `cancel` when given and cancelled) and matches them to `links`.
model::Result<MatchedResults> match_result_files(
    const std::vector<scan::SourceLink>& links,
    const std::vector<std::filesystem::path>& result_files, const util::Cancel* cancel = nullptr);

/// The recording stage: loads the evidence under the set's root (`earlier`, read ahead, only
/// when the file is provably the one it was read from), records the runs in it against
/// `commit`, saves it when `mode` is kWrite and a change was made (reported or not), and lists
/// the links that have no test or no result. With kWrite the repository's lock is held from
/// the loading to the saving, so what another writer saved meanwhile is kept; `on_lock_wait`
/// is told when taking it takes long. A file another program saved after the loading (or made
/// where there was none) is left as it is, and the run fails with ChangedWhileWriting. A
/// `cancel` cancelled before the save ends the wait for the lock and keeps the save from
/// starting (Io of ECANCELED). The run's lists point into `links`.
model::Result<VerifyRun> record_results(
    RecordingBasis& basis, const std::vector<scan::SourceLink>& links, MatchedResults matched,
    std::optional<StampedEvidence> earlier, std::optional<std::string> commit, VerifyMode mode,
    std::string_view written_by, const repository::LockWaitNotice& on_lock_wait = {},
    const util::Cancel* cancel = nullptr);

/// Both stages in turn, with HEAD as the commit.
model::Result<VerifyRun> verify_results(const ValidatedSet& set,
                                        const std::vector<scan::SourceLink>& links,
                                        const std::vector<std::filesystem::path>& result_files,
                                        VerifyMode mode, std::string_view written_by);

}  // namespace vell::evidence
