// The extension module `_vell`: multi-phase initialisation with one execution step that adds
// the `verifies` class and the `run_cli` function.

#include <Python.h>

#include "entry_guard.hpp"
#include "run_cli.hpp"
#include "runs_in_flight.hpp"
#include "verifies_type.hpp"

namespace vell::python {
namespace {

// The interpreter gets only a definition from `PyInit__vell`; it then creates the module and calls
// `vell_native` through the slot table, which arranges the exit cleanup and fills the module here.
// A step that fails returns -1 with the Python exception set, which fails the import.
int add_members(PyObject* module) {
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "the module body of `_vell` needs a module");
    return -1;
  }
  PyObject* type = verifies_type();
  if (type == nullptr) return -1;
  // `PyModule_AddObject` takes over a reference only on success. `verifies_type` keeps its own in
  // a static, so the module needs another, dropped here if adding fails.
  Py_INCREF(type);
  if (PyModule_AddObject(module, "verifies", type) != 0) {
    Py_DECREF(type);
    return -1;
  }
  PyObject* name = PyModule_GetNameObject(module);
  if (name == nullptr) return -1;
  PyObject* function = PyCFunction_NewEx(run_cli_definition(), module, name);
  Py_DECREF(name);
  if (function == nullptr) return -1;
  if (PyModule_AddObject(module, "run_cli", function) != 0) {
    Py_DECREF(function);
    return -1;
  }
  return 0;
}

int vell_native(PyObject* module) {
  return guard_entry(-1, [module] {
    // Comes first, so the cleanup is requested before Python code can start a run.
    finish_runs_at_exit();
    return add_members(module);
  });
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&vell_native)},
    {0, nullptr},
};

// The 0 after the doc is the per-module state size; multi-phase initialisation rejects a negative
// one.
PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "_vell",
    "The native part of the `vell` Python package; import from `vell` instead.",
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace vell::python

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__vell() {
  return PyModuleDef_Init(&vell::python::kModule);
}
