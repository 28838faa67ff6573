#pragma once
// A run of the command line that the host's signal handlers can interrupt. The run goes on a
// thread of its own while the calling thread, without the GIL, waits for it in short slices
// and between them lets the interpreter run the handlers of the signals that came. When one
// raises (Ctrl-C's KeyboardInterrupt, the alarm of a test timeout), the run is cancelled: its
// waits (a lock another process holds, a FIFO without a writer, a child process) end, it
// writes nothing more, and once it has ended the exception is the call's outcome. Nothing of
// the run goes on after the call returns. A calling thread that is ended meanwhile (the
// interpreter ends its daemon threads at exit) cancels the run and leaves it to end on its own
// rather than waiting for it.

#include <Python.h>

#include <string>
#include <vector>

namespace vell::python {

// Runs `args` (args[0] is the program name) with the GIL held on entry and on return; gives
// the exit code as a new int, or nullptr with the Python exception set: the one a signal
// handler raised, MemoryError, or the fault exception.
PyObject* run_interruptible(std::vector<std::string> args);

}  // namespace vell::python
