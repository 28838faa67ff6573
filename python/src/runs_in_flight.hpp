#pragma once
// The vell work going on without the interpreter lock, which the interpreter's end waits for.
// A daemon thread's run is not ended with the thread: the run of `run_cli` goes on a thread of
// its own, and a `verifies` lookup goes on where the interpreter no longer looks. Once the
// interpreter has finalized, the process's exit destroys the constants of vell and of its
// libraries while such work may still read them. So the interpreter's last cleanup cancels
// every run in flight and waits for them, a bounded time: a run that its cancel cannot end
// (a write to a pipe nobody reads) must not keep the host from ending.
//
// Process-wide by nature, as the process's exit is: one record, never destroyed, behind one
// mutex, made anew in a child after `fork`.

#include "util/cancel.hpp"

namespace vell::python {

// One run in the record from its construction until `leave` or its destruction. The cancel,
// when given, is what the interpreter's end cancels; it must outlive the registration.
class RunInFlight {
 public:
  explicit RunInFlight(util::Cancel* cancel);
  RunInFlight(RunInFlight&& other) noexcept;
  RunInFlight(const RunInFlight&) = delete;
  RunInFlight& operator=(const RunInFlight&) = delete;
  RunInFlight& operator=(RunInFlight&&) = delete;
  ~RunInFlight();

  // Takes the run out of the record, once; later calls do nothing.
  void leave() noexcept;

 private:
  util::Cancel* cancel_;
  bool entered_;
};

// Has the interpreter's last cleanup end the runs in flight; once per life of the
// interpreter, later calls do nothing. Where the interpreter has no room for another cleanup
// function, its end waits for nothing.
void finish_runs_at_exit();

}  // namespace vell::python
