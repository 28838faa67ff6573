#pragma once
// What no entry from Python lets through: a C++ exception unwinding into the interpreter,
// which would end the process. Running out of memory becomes the interpreter's MemoryError,
// as in any built-in; anything else that escapes is a broken invariant, reported and raised
// as the fault exception. Work done without the interpreter lock keeps what escaped it as a
// fault and raises it once the lock is held again. The one thing let through is the unwinding
// that ends the calling thread (`util/thread_ending.hpp`: the interpreter ends a daemon thread
// that wants the lock back during finalization with `pthread_exit`, a host may cancel one),
// which must reach the thread's start to end it, and which the C++ runtime aborts the process
// over when a handler swallows it.

#include <Python.h>

#include "cli/fault.hpp"
#include "util/thread_ending.hpp"

namespace vell::python {

// The fault that the exception being handled is; called only inside a catch block, never for
// the thread's own ending. Running out of memory, a size beyond what any allocation can hold
// among it, is marked as such. Needs no interpreter lock.
cli::Fault escaped_fault() noexcept;

// Sets the Python exception that `fault` is, with the interpreter lock held: MemoryError for
// running out of memory, else the fault exception, the fault reported first. Gives nullptr.
// Lets the thread's own ending through, which may come in the report's write.
PyObject* raise_escaped(const cli::Fault& fault);

// Runs `entry` and gives its result; when an exception escapes it, gives `failure` with the
// Python exception set. Not noexcept: the thread's own ending passes through.
template <class Result, class Entry>
Result guard_entry(Result failure, Entry&& entry) {
  try {
    return entry();
  } catch (...) {
    if (util::thread_ending()) throw;
    raise_escaped(escaped_fault());
  }
  return failure;
}

}  // namespace vell::python
