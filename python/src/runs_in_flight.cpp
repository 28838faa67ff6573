#include "runs_in_flight.hpp"

#include <Python.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace vell::python {
namespace {

// How long the end of the interpreter waits for the runs it cancelled. A cancelled run ends
// its waits at once and starts no write, but work it is in the middle of (a scan, a report)
// goes on to its end.
constexpr auto kExitWait = std::chrono::seconds(5);

struct Record {
  explicit Record(pid_t process) : owner(process) {}
  const pid_t owner;
  std::mutex mutex;
  std::condition_variable emptied;
  // One entry per run in flight: its cancel, or nullptr for work nothing can cancel.
  std::vector<util::Cancel*> runs;
};

std::atomic<Record*> process_record{nullptr};

// The record of this process, never destroyed: runs leave it while the process is exiting. A
// child of fork finds its parent's, which lists runs on threads that did not come along and
// whose mutex one of them may hold: it leaves that one be and makes its own.
Record& record() {
  const pid_t self = ::getpid();
  Record* current = process_record.load(std::memory_order_acquire);
  while (current == nullptr || current->owner != self) {
    auto fresh = std::make_unique<Record>(self);
    if (process_record.compare_exchange_strong(current, fresh.get(), std::memory_order_acq_rel)) {
      return *fresh.release();
    }
  }
  return *current;
}

// Whether the interpreter's cleanup will call finish_runs. It calls each function it was
// given once and forgets it, so an interpreter initialised again (by a host that embeds it)
// is given it anew.
std::atomic<bool> finish_registered{false};

void finish_runs() {
  finish_registered = false;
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
  bool registered = false;
  if (finish_registered.compare_exchange_strong(registered, true) && Py_AtExit(&finish_runs) != 0) {
    finish_registered = false;
  }
}

}  // namespace vell::python
