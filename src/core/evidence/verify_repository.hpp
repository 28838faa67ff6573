#pragma once
// `vell verify` on a repository whose configuration is read: the set's items load while the
// source tree is scanned and the result files are read and matched beside them, as neither
// needs the other (the reading starts at once, the matching once the scan is done); once the
// set is there, HEAD is read and what recording needs of the set (hashes, upstream snapshots)
// is worked out, still beside the matching, with an early reading of the evidence file as a
// guide to what can be skipped. The evidence that is recorded in and saved is loaded only once
// the results are matched, under the file's lock when the run may write, so that nothing
// written meanwhile (a review, another verify) is lost; the early reading stands in for it
// only when the file is provably unchanged. Failures keep the order a run one step after the
// other would give, and a failed load or scan stops the reading of the results at once: its
// error waits neither for the end of a large file nor for the writer of a pipe.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/config/scan_config.hpp"
#include "core/evidence/verify_run.hpp"
#include "core/model/vell_error.hpp"
#include "core/repository/repository_lock.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"

namespace vell::evidence {

/// What a verify run is asked to do.
struct VerifyRequest {
  std::vector<std::filesystem::path> result_files;
  VerifyMode mode = VerifyMode::kWrite;
  std::string_view written_by;
  /// Told once when the lock a writing run takes has kept it waiting about a second.
  repository::LockWaitNotice on_lock_wait = {};
  /// Once cancelled, ends the reading of the result files and the wait for the lock, and
  /// keeps the evidence from being saved.
  const util::Cancel* cancel = nullptr;
};

/// A finished run and the source links its lists point into; moving it keeps them valid.
struct Verification {
  Verification(std::vector<scan::SourceLink> scanned, VerifyRun finished)
      : links(std::move(scanned)), run(std::move(finished)) {}
  Verification(Verification&&) = default;
  Verification& operator=(Verification&&) = delete;
  Verification(const Verification&) = delete;
  Verification& operator=(const Verification&) = delete;
  ~Verification() = default;

  std::vector<scan::SourceLink> links;  // as the scan returns them: sorted, no duplicates
  VerifyRun run;
};

/// Loads the validated set; called once, on the calling thread.
using SetLoader = std::function<model::Result<ValidatedSet>()>;

/// Runs `load_set` while the source tree under `root` is scanned with `scan_config` and the
/// request's result files are read and matched; then loads the evidence, records and saves
/// as record_results does. The first failure in the order load, scan, result files, evidence
/// file, save is the error, whatever finished first.
model::Result<Verification> verify_repository(const std::filesystem::path& root,
                                              const config::ScanConfig& scan_config,
                                              const SetLoader& load_set,
                                              const VerifyRequest& request);

}  // namespace vell::evidence
