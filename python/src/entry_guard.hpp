#pragma once
// What no entry from Python lets through: a C++ exception unwinding into the interpreter,
// which would end the process. Running out of memory becomes the interpreter's MemoryError,
// as in any built-in; anything else that escapes is an internal error.

#include <Python.h>

#include <exception>
#include <new>
#include <stdexcept>

namespace vell::python {

// Runs `entry` and gives its result; when an exception escapes it, gives `failure` with the
// Python exception set.
template <class Result, class Entry>
Result guard_entry(Result failure, Entry&& entry) noexcept {
  try {
    return entry();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::length_error&) {  // a size beyond what any allocation can hold
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_Format(PyExc_SystemError, "vell: internal error: %s", e.what());
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "vell: internal error");
  }
  return failure;
}

}  // namespace vell::python
