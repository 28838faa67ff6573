#include "fault_exception.hpp"

namespace vell::python {
namespace {

constexpr const char* kGenericMessage = "vell stopped on an internal fault";

// Created on first use under the interpreter lock and kept for the life of the process.
PyObject* fault_type() {
  static PyObject* type = PyErr_NewExceptionWithDoc(
      "vell.VellFault", "An unrecoverable failure inside vell (not an error result).",
      PyExc_BaseException, nullptr);
  return type;
}

}  // namespace

PyObject* set_fault_exception(const cli::Fault& fault) {
  PyObject* type = fault_type();
  if (type == nullptr) return nullptr;  // creating the type failed and set its own error
  const std::string message = fault.message.value_or(kGenericMessage);
  PyObject* text =
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace");
  if (text == nullptr) return nullptr;
  PyErr_SetObject(type, text);
  Py_DECREF(text);
  return nullptr;
}

}  // namespace vell::python
