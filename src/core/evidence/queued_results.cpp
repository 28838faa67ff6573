/*
 * Carries test results from a reading thread to a matching thread. Texts are packed end to end
 * into a batch with their lengths beside them, full batches go through the queue, and the other
 * side unpacks each result into one reused record before matching it. Packing and unpacking must
 * agree on the order of the texts. The reader closes the queue on success and on error, which is
 * what ends the matcher's loop.
 */
#include "core/evidence/queued_results.hpp"

#include <utility>

#include "core/evidence/junit_reader.hpp"
#include "core/evidence/match_results.hpp"

namespace vell::evidence {
namespace {

std::uint32_t length_of(const std::string& text) { return static_cast<std::uint32_t>(text.size()); }

}  // namespace

void ResultBatch::add(const TestResult& result) {
  // The entry goes in before the texts, because `start` is the buffer's size before they are
  // appended. Name "adds" and class name "Math" without the optional texts give start 0 and
  // lengths 4 and 4; the next result starts at 8.
  entries_.push_back(Entry{.start = text_.size(),
                           .name = length_of(result.name),
                           .classname = length_of(result.classname),
                           .file = result.file ? length_of(*result.file) : 0,
                           .value_param = result.value_param ? length_of(*result.value_param) : 0,
                           .state = result.state,
                           .has_file = result.file.has_value(),
                           .has_value_param = result.value_param.has_value()});
  text_ += result.name;
  text_ += result.classname;
  if (result.file) text_ += *result.file;
  if (result.value_param) text_ += *result.value_param;
}

void ResultBatch::get(std::size_t index, TestResult& out) const {
  const Entry& entry = entries_[index];
  const char* at = text_.data() + entry.start;
  out.name.assign(at, entry.name);
  at += entry.name;
  out.classname.assign(at, entry.classname);
  at += entry.classname;
  // The flag decides, not the length, so a present but empty file stays distinct from an absent
  // one. Resetting matters because `out` still holds the previous result.
  if (entry.has_file) {
    if (!out.file) out.file.emplace();
    out.file->assign(at, entry.file);
    at += entry.file;
  } else {
    out.file.reset();
  }
  if (entry.has_value_param) {
    if (!out.value_param) out.value_param.emplace();
    out.value_param->assign(at, entry.value_param);
  } else {
    out.value_param.reset();
  }
  out.state = entry.state;
}

model::Result<std::size_t> read_results_into(const std::vector<std::filesystem::path>& files,
                                             ResultQueue& queue, const util::Cancel& cancel) {
  std::size_t count = 0;
  bool refused = false;
  ResultBatch batch;
  auto hand_over = [&] {
    // After a refused push, the rest of the current file is still read and counted, but its
    // batches are dropped.
    if (!refused && !queue.push(std::move(batch))) refused = true;
    batch = ResultBatch();
  };
  for (const std::filesystem::path& file : files) {
    if (refused) break;
    // The result is copied, not taken: the reader refills the same record's strings.
    auto read = stream_junit(
        file,
        [&](TestResult&& result) {
          batch.add(result);
          if (batch.size() == kResultBatch) hand_over();
        },
        &cancel);
    if (!read) {
      queue.close();
      return util::unexpected(std::move(read).error());
    }
    count += *read;
  }
  // Batches run across file boundaries, so only the last may be short: 1000 results cross as 512
  // and 488.
  if (batch.size() > 0) hand_over();
  queue.close();
  return count;
}

std::map<std::string, ActivityRun> match_queued_results(const std::vector<scan::SourceLink>& links,
                                                        ResultQueue& queue) {
  ResultMatching matching(links);
  TestResult result;  // refilled in place; the matching copies the few results it keeps
  while (auto batch = queue.pop()) {
    for (std::size_t i = 0; i < batch->size(); ++i) {
      batch->get(i, result);
      matching.add(result);
    }
  }
  return matching.runs();
}

}  // namespace vell::evidence
