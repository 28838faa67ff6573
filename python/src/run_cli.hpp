#pragma once
// The `run_cli(argv)` function of the module.

#include <Python.h>

namespace vell::python {

// The method definition of `run_cli`, bound to the module when the module body runs.
PyMethodDef* run_cli_definition();

}  // namespace vell::python
