#pragma once
// The decorator class `verifies(activity_id, *, case=None)`.

#include <Python.h>

namespace vell::python {

// The class object, created on first use and shared for the rest of the process; nullptr with
// the creation's Python error set when it cannot be created.
PyObject* verifies_type();

}  // namespace vell::python
