#pragma once
// What no entry from Python lets through: a C++ exception unwinding into the interpreter,
// which would end the process. Running out of memory becomes the interpreter's MemoryError,
// as in any built-in; anything else that escapes is a broken invariant, reported and raised
// as the fault exception.

#include <Python.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/fault.hpp"
#include "fault_exception.hpp"

namespace vell::python {

// Runs `entry` and gives its result; when an exception escapes it, gives `failure` with the
// Python exception set.
template <class Result, class Entry>
Result guard_entry(Result failure, Entry&& entry) noexcept {
  try {
    try {
      return entry();
    } catch (const std::bad_alloc&) {
      PyErr_NoMemory();
    } catch (const std::length_error&) {  // a size beyond what any allocation can hold
      PyErr_NoMemory();
    } catch (const std::exception& error) {
      const cli::Fault fault{std::string("internal error: ") + error.what()};
      cli::report_fault(fault);
      set_fault_exception(fault);
    } catch (...) {
      const cli::Fault fault{};
      cli::report_fault(fault);
      set_fault_exception(fault);
    }
  } catch (...) {
    // Reporting the fault itself failed (no memory for its text).
    PyErr_NoMemory();
  }
  return failure;
}

}  // namespace vell::python
