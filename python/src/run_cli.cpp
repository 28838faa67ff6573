#include "run_cli.hpp"

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entry_guard.hpp"
#include "interruptible_run.hpp"

namespace vell::python {
namespace {

constexpr const char* kRunCliDoc =
    "run_cli(argv)\n--\n\nRun the vell command line with `argv` (`argv[0]` is the program name) "
    "and return its exit\ncode. Runs in-process and releases the GIL while it works.";

// How many items are read between two looks at the signals: a sequence that claims a huge
// length and gives texts all along would otherwise keep Ctrl-C waiting.
constexpr Py_ssize_t kItemsBetweenSignalLooks = 4096;

// The bytes of one item as the operating system would pass them, so that arguments that came
// from sys.argv with undecodable bytes reach the command line unchanged; nothing with the
// Python exception set when it is no str or holds a NUL, which no argument can (os functions
// refuse it the same way).
std::optional<std::string> argument_bytes(PyObject* item, Py_ssize_t index) {
  if (!PyUnicode_Check(item)) {
    PyErr_Format(PyExc_TypeError, "argument 'argv': item %zd is not a str", index);
    return std::nullopt;
  }
  PyObject* bytes = PyUnicode_EncodeFSDefault(item);
  if (bytes == nullptr) return std::nullopt;
  char* data = nullptr;
  Py_ssize_t length = 0;
  std::optional<std::string> argument;
  if (PyBytes_AsStringAndSize(bytes, &data, &length) == 0) {
    if (std::memchr(data, '\0', static_cast<std::size_t>(length)) != nullptr) {
      PyErr_SetString(PyExc_ValueError, "embedded null byte");
    } else {
      argument.emplace(data, static_cast<std::size_t>(length));
    }
  }
  Py_DECREF(bytes);
  return argument;
}

// The items of `argv`, which must be a sequence of str and not a str itself. The list grows
// as the items are read: a sequence may claim any length, and nothing is set aside for it.
std::optional<std::vector<std::string>> extract_argv(PyObject* argv) {
  if (PyUnicode_Check(argv) || !PySequence_Check(argv)) {
    PyErr_SetString(PyExc_TypeError,
                    "argument 'argv': expected a sequence of str (a str is not accepted)");
    return std::nullopt;
  }
  const Py_ssize_t size = PySequence_Size(argv);
  if (size < 0) return std::nullopt;
  std::vector<std::string> args;
  for (Py_ssize_t i = 0; i < size; ++i) {
    if (i % kItemsBetweenSignalLooks == kItemsBetweenSignalLooks - 1 && PyErr_CheckSignals() != 0) {
      return std::nullopt;
    }
    PyObject* item = PySequence_GetItem(argv, i);
    if (item == nullptr) return std::nullopt;
    std::optional<std::string> argument = argument_bytes(item, i);
    Py_DECREF(item);
    if (!argument) return std::nullopt;
    args.push_back(std::move(*argument));
  }
  return args;
}

PyObject* run_cli(PyObject* /*module*/, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"argv", nullptr};
  PyObject* argv = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:run_cli", const_cast<char**>(keywords),
                                   &argv)) {
    return nullptr;
  }
  return guard_entry<PyObject*>(nullptr, [argv]() -> PyObject* {
    std::optional<std::vector<std::string>> list = extract_argv(argv);
    if (!list) return nullptr;
    return run_interruptible(std::move(*list));
  });
}

}  // namespace

PyMethodDef* run_cli_definition() {
  static PyMethodDef definition = {
      "run_cli", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&run_cli)),
      METH_VARARGS | METH_KEYWORDS, kRunCliDoc};
  return &definition;
}

}  // namespace vell::python
