#include "core/evidence/verify_repository.hpp"

#include <atomic>
#include <optional>
#include <utility>

#include "core/evidence/evidence_store.hpp"
#include "core/evidence/queued_results.hpp"
#include "core/scan/scan.hpp"
#include "util/parallel_for.hpp"

namespace vell::evidence {
namespace {

// What the set's side of the run gives: the set, then HEAD and the evidence read ahead after
// it, and what recording will need of the set, worked out while the results are still read.
// The evidence read ahead only tells which of that work recording will skip: what is recorded
// is the file as it is once the results are matched.
struct SetSide {
  std::optional<model::Result<ValidatedSet>> set;
  std::optional<StampedEvidence> evidence;
  std::optional<std::string> commit;
  std::optional<RecordingBasis> basis;
};

// What the other side gives: the links, then the results matched to them.
struct ResultSide {
  std::optional<model::Result<std::vector<scan::SourceLink>>> links;
  std::optional<model::Result<MatchedResults>> matched;
};

// Closes the queue however its scope is left.
class QueueCloser {
 public:
  explicit QueueCloser(ResultQueue& queue) : queue_(queue) {}
  QueueCloser(const QueueCloser&) = delete;
  QueueCloser& operator=(const QueueCloser&) = delete;
  ~QueueCloser() { queue_.close(); }

 private:
  ResultQueue& queue_;
};

// Ends the reading however the scope of the matching is left. Once the matching is done the
// reading has ended anyway; before, nothing more of it is wanted.
class ReadingStopper {
 public:
  explicit ReadingStopper(util::Cancel& cancel) : cancel_(cancel) {}
  ReadingStopper(const ReadingStopper&) = delete;
  ReadingStopper& operator=(const ReadingStopper&) = delete;
  ~ReadingStopper() { cancel_.cancel(); }

 private:
  util::Cancel& cancel_;
};

// Scans, and reads the result files from the start on a thread of their own: the matching
// takes what was read once the links are there. Neither is done when the load failed by then,
// and a failed scan stops the reading.
void scan_and_match(const std::filesystem::path& root, const config::ScanConfig& scan_config,
                    const std::vector<std::filesystem::path>& result_files,
                    const std::atomic<bool>& load_failed, util::Cancel& cancel, ResultSide& out) {
  ResultQueue queue(kQueuedBatches);
  std::optional<model::Result<std::size_t>> read;
  std::map<std::string, ActivityRun> runs;
  bool matched = false;
  const bool piped = util::try_side_by_side(
      [&] {
        // What is not matched need not be read; and should either side fail with an
        // exception, the other must not wait on the queue for ever.
        const QueueCloser closer{queue};
        const ReadingStopper stopper{cancel};
        out.links.emplace(scan::scan(root, scan_config));
        if (*out.links && !load_failed) {
          runs = match_queued_results(**out.links, queue);
          matched = true;
        }
      },
      [&] {
        const QueueCloser closer{queue};
        read.emplace(read_results_into(result_files, queue, cancel));
      });
  if (!piped) {
    out.links.emplace(scan::scan(root, scan_config));
    if (*out.links && !load_failed) {
      out.matched.emplace(match_result_files(**out.links, result_files, &cancel));
    }
    return;
  }
  if (!matched) return;
  if (!*read) {
    out.matched.emplace(util::unexpected(std::move(*read).error()));
    return;
  }
  out.matched.emplace(MatchedResults{.test_results = **read, .runs = std::move(runs)});
}

}  // namespace

model::Result<Verification> verify_repository(const std::filesystem::path& root,
                                              const config::ScanConfig& scan_config,
                                              const SetLoader& load_set,
                                              const VerifyRequest& request) {
  SetSide set_side;
  ResultSide result_side;
  // A failed load is the error whatever else happens, so the results are not matched, and
  // their reading, which may be waiting for a pipe's writer, is stopped.
  std::atomic<bool> load_failed{false};
  util::Cancel stop_reading(request.cancel);
  // Work done ahead for recording pays only while the results are still being read.
  std::atomic<bool> results_done{false};
  util::run_side_by_side(
      [&] {
        set_side.set.emplace(load_set());
        if (!*set_side.set) {
          load_failed = true;
          stop_reading.cancel();
          return;
        }
        set_side.evidence.emplace(Evidence::load_stamped(root));
        if (auto head = (*set_side.set)->git.head_commit()) set_side.commit = head->str();
        set_side.basis.emplace(**set_side.set);
        if (const auto& ahead = set_side.evidence->evidence) {
          set_side.basis->prepare(*ahead, results_done);
        }
      },
      [&] {
        scan_and_match(root, scan_config, request.result_files, load_failed, stop_reading,
                       result_side);
        results_done = true;
      });

  model::Result<ValidatedSet>& set = *set_side.set;
  if (!set) return util::unexpected(std::move(set).error());
  model::Result<std::vector<scan::SourceLink>>& links = *result_side.links;
  if (!links) return util::unexpected(std::move(links).error());
  model::Result<MatchedResults>& matched = *result_side.matched;
  if (!matched) return util::unexpected(std::move(matched).error());

  // Only now, with the results read and matched, is the evidence loaded for recording (and,
  // when the run may write, locked until it is saved): a review or another verify that wrote
  // the file while the results were still coming is kept.
  auto run = record_results(*set_side.basis, *links, std::move(*matched),
                            std::move(set_side.evidence), std::move(set_side.commit), request.mode,
                            request.written_by, request.on_lock_wait, request.cancel);
  if (!run) return util::unexpected(std::move(run).error());
  return Verification(std::move(*links), std::move(*run));
}

}  // namespace vell::evidence
