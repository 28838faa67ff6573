#include "core/evidence/verify_repository.hpp"

#include <atomic>
#include <optional>
#include <utility>

#include "core/evidence/evidence_store.hpp"
#include "core/scan/scan.hpp"
#include "util/parallel_for.hpp"

namespace vell::evidence {
namespace {

// What the set's side of the run gives: the set, then the evidence and HEAD read after it,
// and what recording will need of the set, worked out while the results are still read.
struct SetSide {
  std::optional<model::Result<ValidatedSet>> set;
  std::optional<model::Result<Evidence>> evidence;
  std::optional<std::string> commit;
  std::optional<RecordingBasis> basis;
};

// What the other side gives: the links, then the results matched to them.
struct ResultSide {
  std::optional<model::Result<std::vector<scan::SourceLink>>> links;
  std::optional<model::Result<MatchedResults>> matched;
};

}  // namespace

model::Result<Verification> verify_repository(const std::filesystem::path& root,
                                              const config::ScanConfig& scan_config,
                                              const SetLoader& load_set,
                                              const VerifyRequest& request) {
  SetSide set_side;
  ResultSide result_side;
  // A failed load is the error whatever else happens, so the result files are not read.
  std::atomic<bool> load_failed{false};
  // Work done ahead for recording pays only while the results are still being read.
  std::atomic<bool> results_done{false};
  util::run_side_by_side(
      [&] {
        set_side.set.emplace(load_set());
        if (!*set_side.set) {
          load_failed = true;
          return;
        }
        set_side.evidence.emplace(Evidence::load(root));
        if (auto head = (*set_side.set)->git.head_commit()) set_side.commit = head->str();
        set_side.basis.emplace(**set_side.set);
        if (*set_side.evidence) set_side.basis->prepare(**set_side.evidence, results_done);
      },
      [&] {
        result_side.links.emplace(scan::scan(root, scan_config));
        if (*result_side.links && !load_failed) {
          result_side.matched.emplace(
              match_result_files(**result_side.links, request.result_files));
        }
        results_done = true;
      });

  model::Result<ValidatedSet>& set = *set_side.set;
  if (!set) return util::unexpected(std::move(set).error());
  model::Result<std::vector<scan::SourceLink>>& links = *result_side.links;
  if (!links) return util::unexpected(std::move(links).error());
  model::Result<MatchedResults>& matched = *result_side.matched;
  if (!matched) return util::unexpected(std::move(matched).error());
  model::Result<Evidence>& evidence = *set_side.evidence;
  if (!evidence) return util::unexpected(std::move(evidence).error());

  auto run = record_results(*set_side.basis, *links, std::move(*matched), std::move(*evidence),
                            std::move(set_side.commit), request.mode, request.written_by);
  if (!run) return util::unexpected(std::move(run).error());
  return Verification(std::move(*links), std::move(*run));
}

}  // namespace vell::evidence
