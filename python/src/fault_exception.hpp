#pragma once
// The Python exception a fault becomes. It derives from BaseException directly, so ordinary
// `except Exception` handlers do not swallow it.

#include <Python.h>

#include "cli/fault.hpp"

namespace vell::python {

// Sets the fault exception, with the fault's message as its argument, and returns nullptr.
PyObject* set_fault_exception(const cli::Fault& fault);

}  // namespace vell::python
