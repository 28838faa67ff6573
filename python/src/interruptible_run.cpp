#include "interruptible_run.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/entry.hpp"
#include "fault_exception.hpp"
#include "runs_in_flight.hpp"
#include "util/cancel.hpp"
#include "util/thread_ending.hpp"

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
    // The thread is being ended (only the calling thread, when the run is on it).
    if (util::thread_ending()) throw;
    // run_with_args lets nothing escape; should anything, it is a fault, not an abort.
    return util::unexpected(cli::Fault{"vell: internal fault"});
  }
}

PyObject* outcome_object(const Outcome& outcome) {
  if (outcome) return PyLong_FromLong(*outcome);
  if (outcome.error().out_of_memory) return PyErr_NoMemory();
  return set_fault_exception(outcome.error());
}

// What the run and the calling thread share. The run's thread owns it as much as the calling
// thread does, so that a calling thread that ends first leaves the run all it needs.
struct RunState {
  explicit RunState(std::vector<std::string> command) : args(std::move(command)) {}
  const std::vector<std::string> args;
  util::Cancel cancel;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  Outcome outcome = 0;
};

// The run and what its thread hands back.
class Worker {
 public:
  explicit Worker(std::vector<std::string> args)
      : state_(std::make_shared<RunState>(std::move(args))) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    if (thread_.joinable()) thread_.join();
  }

  // False when no thread could be started.
  bool start() {
    // In the record before the thread starts, so that no run goes on unrecorded.
    RunInFlight in_flight(&state_->cancel);
    try {
      thread_ = std::thread([state = state_, in_flight = std::move(in_flight)]() mutable {
        Outcome outcome = run_command_line(state->args, &state->cancel);
        {
          const std::lock_guard lock(state->mutex);
          state->outcome = std::move(outcome);
          state->done = true;
          state->ended.notify_all();
        }
        in_flight.leave();
      });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Runs the command on the calling thread, for want of another. Called without the GIL.
  Outcome run_here() {
    const RunInFlight in_flight(&state_->cancel);
    return run_command_line(state_->args, &state_->cancel);
  }

  // Waits up to `slice` for the run to end; true once it has. Called without the GIL.
  bool wait_for(std::chrono::milliseconds slice) {
    std::unique_lock lock(state_->mutex);
    return state_->ended.wait_for(lock, slice, [this] { return state_->done; });
  }

  void cancel() { state_->cancel.cancel(); }

  // Waits for the run to end however long it takes. Called without the GIL.
  void join() { thread_.join(); }

  // The calling thread is being ended while the run goes on: the run is cancelled and left to
  // end on its own thread, which nothing waits for. Waiting would keep the thread's ending (and
  // the interpreter's, when it ends its daemon threads) hanging on whatever the run waits for.
  void abandon() {
    state_->cancel.cancel();
    if (thread_.joinable()) thread_.detach();
  }

  const Outcome& outcome() const { return state_->outcome; }

 private:
  std::shared_ptr<RunState> state_;
  std::thread thread_;
};

}  // namespace

PyObject* run_interruptible(std::vector<std::string> args) {
  Worker worker(std::move(args));
  if (!worker.start()) {
    // No thread to spare: the run goes on this one, as one no signal can interrupt (only the
    // interpreter's end cancels it).
    Outcome outcome = 0;
    PyThreadState* saved = PyEval_SaveThread();
    outcome = worker.run_here();
    PyEval_RestoreThread(saved);
    return outcome_object(outcome);
  }
  bool interrupted = false;
  try {
    while (true) {
      PyThreadState* saved = PyEval_SaveThread();
      const bool ended = worker.wait_for(kSignalLook);
      // During finalization the interpreter ends a daemon thread here instead of giving it the
      // lock back, by unwinding it.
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
  } catch (...) {
    // The thread's ending (or, should anything else escape, a fault): nothing waits for the run.
    worker.abandon();
    throw;
  }
  if (interrupted) return nullptr;
  return outcome_object(worker.outcome());
}

}  // namespace vell::python
