#include "runs_in_flight.hpp"

#include <Python.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vell::python {
namespace {

// How long the end of the interpreter waits for the runs it cancelled. A cancelled run ends
// its waits at once and starts no write, but work it is in the middle of (a scan, a report)
// goes on to its end.
constexpr auto kExitWait = std::chrono::seconds(5);

struct Record {
  std::mutex mutex;
  std::condition_variable emptied;
  // One entry per run in flight: its cancel, or nullptr for work nothing can cancel.
  std::vector<util::Cancel*> runs;
};

// Never destroyed: runs leave it while the process is exiting.
Record& record() {
  static Record* const kRecord = new Record;
  return *kRecord;
}

void finish_runs() {
  Record& runs = record();
  std::unique_lock hold(runs.mutex);
  for (util::Cancel* cancel : runs.runs) {
    if (cancel != nullptr) cancel->cancel();
  }
  runs.emptied.wait_for(hold, kExitWait, [&runs] { return runs.runs.empty(); });
}

}  // namespace

RunInFlight::RunInFlight(util::Cancel* cancel) : cancel_(cancel), entered_(true) {
  Record& runs = record();
  const std::lock_guard hold(runs.mutex);
  runs.runs.push_back(cancel);
}

RunInFlight::RunInFlight(RunInFlight&& other) noexcept
    : cancel_(other.cancel_), entered_(other.entered_) {
  other.entered_ = false;
}

RunInFlight::~RunInFlight() { leave(); }

void RunInFlight::leave() noexcept {
  if (!entered_) return;
  entered_ = false;
  Record& runs = record();
  const std::lock_guard hold(runs.mutex);
  const auto entry = std::find(runs.runs.begin(), runs.runs.end(), cancel_);
  if (entry != runs.runs.end()) runs.runs.erase(entry);
  if (runs.runs.empty()) runs.emptied.notify_all();
}

void finish_runs_at_exit() {
  [[maybe_unused]] static const bool kRegistered = Py_AtExit(&finish_runs) == 0;
}

}  // namespace vell::python
