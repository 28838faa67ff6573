#include "core/evidence/verify_run.hpp"

#include <algorithm>
#include <cerrno>

#include "core/evidence/junit_reader.hpp"
#include "core/evidence/match_results.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::evidence {

bool VerifyRun::any_failed() const {
  return std::any_of(runs.begin(), runs.end(),
                     [](const auto& run) { return run.second.any_failed; });
}

bool VerifyRun::any_ambiguous() const {
  return std::any_of(runs.begin(), runs.end(),
                     [](const auto& run) { return !run.second.ambiguous.empty(); });
}

int VerifyRun::exit_code(VerifyMode mode) const {
  const bool stale = mode == VerifyMode::kCheck && !changes.empty();
  return any_failed() || any_ambiguous() || stale || nothing_matched() ? 1 : 0;
}

model::Result<MatchedResults> match_result_files(
    const std::vector<scan::SourceLink>& links,
    const std::vector<std::filesystem::path>& result_files, const util::Cancel* cancel) {
  // Results stream through the matching: only those a link answers to are kept.
  ResultMatching matching(links);
  for (const std::filesystem::path& file : result_files) {
    auto read =
        stream_junit(file, [&](TestResult&& result) { matching.add(std::move(result)); }, cancel);
    if (!read) return util::unexpected(std::move(read).error());
  }
  return MatchedResults{.test_results = matching.results_seen(), .runs = matching.runs()};
}

model::Result<VerifyRun> record_results(
    RecordingBasis& basis, const std::vector<scan::SourceLink>& links, MatchedResults matched,
    std::optional<StampedEvidence> earlier, std::optional<std::string> commit, VerifyMode mode,
    std::string_view written_by, const repository::LockWaitNotice& on_lock_wait,
    const util::Cancel* cancel) {
  const std::filesystem::path& root = basis.set().root;
  // A run that may write reads the file under the lock and saves before letting go of it:
  // another writer's save lands either before the reading or after the saving.
  util::DirectoryLock lock;
  if (mode == VerifyMode::kWrite) {
    auto taken = repository::lock_repository(root, on_lock_wait, cancel);
    if (!taken) return util::unexpected(std::move(taken).error());
    lock = std::move(*taken);
  }
  auto loaded =
      earlier ? Evidence::load_current(root, std::move(*earlier)) : Evidence::load_proven(root);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  Evidence* evidence = &loaded->evidence;

  VerifyRun run;
  run.test_results = matched.test_results;
  run.runs = std::move(matched.runs);
  run.commit = std::move(commit);
  run.changes = evidence->apply(basis, run.runs, run.commit);
  run.kept_unloaded = evidence->kept_unloaded;

  if (mode == VerifyMode::kWrite && (!run.changes.empty() || evidence->dirty)) {
    // A run no longer wanted writes nothing: its caller has gone on as if it never ran.
    if (cancel != nullptr && cancel->cancelled()) {
      const std::filesystem::path path = evidence_path(root);
      return util::unexpected(model::io_error(path, util::file_error(path, ECANCELED)));
    }
    // Programs that take no lock (git checking out or merging the file) may have saved it
    // since the reading: what they saved stays, and the run fails naming it.
    if (auto saved = evidence->save(root, written_by, loaded->read); !saved) {
      return util::unexpected(std::move(saved).error());
    }
    run.written = true;
  }
  lock.release();

  for (const scan::SourceLink& link : links) {
    if (!link.test_name) {
      run.unattached.push_back(&link);
    } else if (!run.runs.contains(link.activity)) {
      run.not_in_results.push_back(&link);
    }
  }
  return run;
}

model::Result<VerifyRun> verify_results(const ValidatedSet& set,
                                        const std::vector<scan::SourceLink>& links,
                                        const std::vector<std::filesystem::path>& result_files,
                                        VerifyMode mode, std::string_view written_by) {
  auto matched = match_result_files(links, result_files);
  if (!matched) return util::unexpected(std::move(matched).error());
  std::optional<std::string> commit;
  if (auto head = set.git.head_commit()) commit = head->str();
  RecordingBasis basis(set);
  return record_results(basis, links, std::move(*matched), std::nullopt, std::move(commit), mode,
                        written_by);
}

}  // namespace vell::evidence
