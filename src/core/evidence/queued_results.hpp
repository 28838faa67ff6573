#pragma once
// Reading result files on one thread and matching them on another: the reading needs no
// links, so it starts before the scan that gives them is done, and the two halves of the
// matching stage then run side by side. Results cross in batches through a bounded queue, so
// the reading runs ahead by a few megabytes at most, never by a whole file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/evidence/activity_run.hpp"
#include "core/evidence/test_result.hpp"
#include "core/model/vell_error.hpp"
#include "core/scan/source_link.hpp"
#include "util/bounded_queue.hpp"
#include "util/read_file.hpp"

namespace vell::evidence {

/// Test results packed for the way between threads: their texts in one buffer, so that
/// neither side allocates for each result and no result's storage is freed by a thread other
/// than the one that made it (which the allocator makes slow).
class ResultBatch {
 public:
  void add(const TestResult& result);
  std::size_t size() const { return entries_.size(); }
  /// Makes `out` the result at `index`; its strings keep their storage where they can.
  void get(std::size_t index, TestResult& out) const;

 private:
  struct Entry {
    std::size_t start;  // of the name in text_; the other texts follow it
    std::uint32_t name, classname, file, value_param;  // lengths
    TestState state;
    bool has_file, has_value_param;
  };
  std::string text_;
  std::vector<Entry> entries_;
};

using ResultQueue = util::BoundedQueue<ResultBatch>;

/// Results to a batch, and batches queued at most: about 8 MB of results read ahead, enough
/// for the reading to go on while a source tree of some hundred test files is scanned.
inline constexpr std::size_t kResultBatch = 512;
inline constexpr std::size_t kQueuedBatches = 96;

/// Reads the result files in the order given into `queue` and closes it; returns the number
/// of results read, or the error of the first file that fails. Once the other side closes
/// the queue no further file is opened; once `cancel` is cancelled the reading stops at
/// once, also while it waits for a pipe's writer, and fails.
model::Result<std::size_t> read_results_into(const std::vector<std::filesystem::path>& files,
                                             ResultQueue& queue, const util::Cancel& cancel);

/// Matches what comes through `queue` to `links` until it is closed and empty; the count of
/// results is the reading's to give.
std::map<std::string, ActivityRun> match_queued_results(const std::vector<scan::SourceLink>& links,
                                                        ResultQueue& queue);

}  // namespace vell::evidence
