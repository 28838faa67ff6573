#include "run_cli.hpp"

#include <optional>
#include <string>
#include <vector>

#include "cli/entry.hpp"
#include "fault_exception.hpp"

namespace vell::python {
namespace {

constexpr const char* kRunCliDoc =
    "run_cli(argv)\n--\n\nRun the vell command line with `argv` (`argv[0]` is the program name) "
    "and return its exit\ncode. Runs in-process and releases the GIL while it works.";

// Each item as the bytes the operating system would pass, so that arguments that came from
// sys.argv with undecodable bytes reach the command line unchanged.
std::optional<std::vector<std::string>> extract_argv(PyObject* argv) {
  if (PyUnicode_Check(argv) || !PySequence_Check(argv)) {
    PyErr_SetString(PyExc_TypeError,
                    "argument 'argv': expected a sequence of str (a str is not accepted)");
    return std::nullopt;
  }
  Py_ssize_t size = PySequence_Size(argv);
  if (size < 0) return std::nullopt;
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = PySequence_GetItem(argv, i);
    if (item == nullptr) return std::nullopt;
    if (!PyUnicode_Check(item)) {
      Py_DECREF(item);
      PyErr_Format(PyExc_TypeError, "argument 'argv': item %zd is not a str", i);
      return std::nullopt;
    }
    PyObject* bytes = PyUnicode_EncodeFSDefault(item);
    Py_DECREF(item);
    if (bytes == nullptr) return std::nullopt;
    char* data = nullptr;
    Py_ssize_t length = 0;
    if (PyBytes_AsStringAndSize(bytes, &data, &length) != 0) {
      Py_DECREF(bytes);
      return std::nullopt;
    }
    args.emplace_back(data, static_cast<std::size_t>(length));
    Py_DECREF(bytes);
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
  std::optional<std::vector<std::string>> list = extract_argv(argv);
  if (!list) return nullptr;

  util::Expected<int, cli::Fault> result = 0;
  Py_BEGIN_ALLOW_THREADS;
  result = cli::run_with_args(*list);
  Py_END_ALLOW_THREADS;

  if (!result) return set_fault_exception(result.error());
  return PyLong_FromLong(*result);
}

}  // namespace

PyMethodDef* run_cli_definition() {
  static PyMethodDef definition = {
      "run_cli", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&run_cli)),
      METH_VARARGS | METH_KEYWORDS, kRunCliDoc};
  return &definition;
}

}  // namespace vell::python
