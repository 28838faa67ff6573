#include "interruptible_run.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/entry.hpp"
#include "fault_exception.hpp"
#include "util/cancel.hpp"

namespace vell::python {
namespace {

// How long the calling thread waits for the run before it looks at the signals again. A
// signal that reaches this thread wakes it sooner only where the wait is interruptible, so
// this bounds how late a handler runs.
constexpr auto kSignalLook = std::chrono::milliseconds(50);

using Outcome = util::Expected<int, cli::Fault>;

Outcome run_command_line(const std::vector<std::string>& args, const util::Cancel* cancel) {
  try {
    return cli::run_with_args(args, cancel);
  } catch (...) {
    // run_with_args lets nothing escape; should anything, it is a fault, not an abort.
    return util::unexpected(cli::Fault{"vell: internal fault"});
  }
}

PyObject* outcome_object(const Outcome& outcome) {
  if (outcome) return PyLong_FromLong(*outcome);
  if (outcome.error().out_of_memory) return PyErr_NoMemory();
  return set_fault_exception(outcome.error());
}

// The run and what its thread hands back.
class Worker {
 public:
  explicit Worker(const std::vector<std::string>& args) : args_(args) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    if (thread_.joinable()) thread_.join();
  }

  // False when no thread could be started.
  bool start() {
    try {
      thread_ = std::thread([this] {
        Outcome outcome = run_command_line(args_, &cancel_);
        const std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
        done_ = true;
        ended_.notify_all();
      });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Waits up to `slice` for the run to end; true once it has. Called without the GIL.
  bool wait_for(std::chrono::milliseconds slice) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, slice, [this] { return done_; });
  }

  void cancel() { cancel_.cancel(); }

  // Waits for the run to end however long it takes. Called without the GIL.
  void join() { thread_.join(); }

  const Outcome& outcome() const { return outcome_; }

 private:
  const std::vector<std::string>& args_;
  util::Cancel cancel_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  Outcome outcome_ = 0;
};

}  // namespace

PyObject* run_interruptible(const std::vector<std::string>& args) {
  Worker worker(args);
  if (!worker.start()) {
    // No thread to spare: the run goes on this one, as one no signal can interrupt.
    Outcome outcome = 0;
    PyThreadState* saved = PyEval_SaveThread();
    outcome = run_command_line(args, nullptr);
    PyEval_RestoreThread(saved);
    return outcome_object(outcome);
  }
  bool interrupted = false;
  while (true) {
    PyThreadState* saved = PyEval_SaveThread();
    const bool ended = worker.wait_for(kSignalLook);
    PyEval_RestoreThread(saved);
    if (ended) break;
    // Runs the handlers of the signals that came (in the main thread only; elsewhere it does
    // nothing); one that raised leaves its exception set.
    if (PyErr_CheckSignals() != 0) {
      interrupted = true;
      worker.cancel();
      break;
    }
  }
  PyThreadState* saved = PyEval_SaveThread();
  worker.join();
  PyEval_RestoreThread(saved);
  if (interrupted) return nullptr;
  return outcome_object(worker.outcome());
}

}  // namespace vell::python
