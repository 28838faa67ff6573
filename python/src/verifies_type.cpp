#include "verifies_type.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/fault.hpp"
#include "core/verification/activity_lookup.hpp"
#include "core/verification/verification_doc.hpp"
#include "entry_guard.hpp"
#include "runs_in_flight.hpp"
#include "util/thread_ending.hpp"

namespace vell::python {
namespace {

// The fields are set once by the constructor; Python code cannot see them.
struct VerificationDecorator {
  std::string activity_id;
  std::string doc;
  std::optional<std::string> case_name;
};

struct VerifiesObject {
  PyObject_HEAD VerificationDecorator* decorator;
};

PyObject* new_text(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

// Sets a RuntimeError or ValueError with `message` (UTF-8, decoded leniently).
void set_error(PyObject* type, const std::string& message) {
  PyObject* text = new_text(message);
  if (text == nullptr) return;
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

std::optional<std::string> utf8_of(PyObject* text) {
  Py_ssize_t length = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &length);
  if (data == nullptr) return std::nullopt;
  return std::string(data, static_cast<std::size_t>(length));
}

// What the search found, and the docstring when it found the activity.
struct Lookup {
  verification::ActivityLookup found = std::optional<verification::ActivityInfo>{};
  std::string doc;
  // What escaped the search, raised once the interpreter lock is held again.
  std::optional<cli::Fault> fault;
};

// Runs without the interpreter lock, so nothing may leave it as an exception: the lock has to
// be taken back before the Python error is raised. Only the thread's own ending passes.
void look_up(const std::string& activity_id, Lookup& lookup) {
  try {
    const RunInFlight in_flight(nullptr);
    lookup.found = verification::find_activity_from_current_dir(activity_id);
    if (lookup.found && lookup.found->has_value()) {
      lookup.doc = verification::build_verification_doc(activity_id, **lookup.found);
    }
  } catch (...) {
    if (util::thread_ending()) throw;
    lookup.fault = escaped_fault();
  }
}

PyObject* verifies_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"activity_id", "case", nullptr};
  PyObject* activity = nullptr;
  PyObject* case_object = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|$O:verifies", const_cast<char**>(keywords),
                                   &activity, &case_object)) {
    return nullptr;
  }
  if (!PyUnicode_Check(activity)) {
    PyErr_SetString(PyExc_TypeError, "argument 'activity_id' must be str");
    return nullptr;
  }
  std::optional<std::string> case_name;
  if (case_object != nullptr && case_object != Py_None) {
    if (!PyUnicode_Check(case_object)) {
      PyErr_SetString(PyExc_TypeError, "argument 'case' must be str or None");
      return nullptr;
    }
    case_name = utf8_of(case_object);
    if (!case_name) return nullptr;
  }
  std::optional<std::string> activity_id = utf8_of(activity);
  if (!activity_id) return nullptr;

  // The files are read without the interpreter lock, so other threads run meanwhile.
  Lookup lookup;
  Py_BEGIN_ALLOW_THREADS;
  look_up(*activity_id, lookup);
  Py_END_ALLOW_THREADS;

  if (lookup.fault) return raise_escaped(*lookup.fault);
  if (!lookup.found) {
    set_error(PyExc_RuntimeError, "vell-py: could not search requirements for `" + *activity_id +
                                      "`: " + lookup.found.error());
    return nullptr;
  }
  if (!lookup.found->has_value()) {
    set_error(PyExc_ValueError,
              "verification activity `" + *activity_id +
                  "` not found in any requirement file under the configured requirements "
                  "directory");
    return nullptr;
  }

  // Made before the instance, so that running out of memory here leaves no instance behind.
  auto decorator = std::make_unique<VerificationDecorator>(
      VerificationDecorator{std::move(*activity_id), std::move(lookup.doc), std::move(case_name)});
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  PyObject* self = alloc(type, 0);
  if (self == nullptr) return nullptr;
  reinterpret_cast<VerifiesObject*>(self)->decorator = decorator.release();
  return self;
}

// Nothing thrown in the construction reaches the interpreter: running out of memory is its
// MemoryError, anything else the fault exception.
PyObject* verifies_new_guarded(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return guard_entry<PyObject*>(nullptr, [&] { return verifies_new(type, args, kwargs); });
}

void verifies_dealloc(PyObject* self) {
  delete reinterpret_cast<VerifiesObject*>(self)->decorator;
  PyTypeObject* type = Py_TYPE(self);
  auto free_function = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  free_function(self);
  Py_DECREF(type);
}

// Sets one attribute to a new str; false with the Python error set when that fails.
bool set_text_attribute(PyObject* target, const char* name, std::string_view value) {
  PyObject* text = new_text(value);
  if (text == nullptr) return false;
  int status = PyObject_SetAttrString(target, name, text);
  Py_DECREF(text);
  return status == 0;
}

PyObject* verifies_call(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"wraps", nullptr};
  PyObject* target = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:verifies", const_cast<char**>(keywords),
                                   &target)) {
    return nullptr;
  }
  const VerificationDecorator& decorator = *reinterpret_cast<VerifiesObject*>(self)->decorator;
  if (!set_text_attribute(target, "__doc__", decorator.doc)) return nullptr;
  if (!set_text_attribute(target, "__vell_verifies__", decorator.activity_id)) return nullptr;
  if (decorator.case_name && !set_text_attribute(target, "__vell_case__", *decorator.case_name)) {
    return nullptr;
  }
  return Py_NewRef(target);
}

// The signature line, the "--" line and an empty line: the interpreter takes the text
// signature from it and copies it when it makes the class.
constexpr char kVerifiesDoc[] = "verifies(activity_id, *, case=None)\n--\n\n";

PyObject* create_type() {
  static PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void*>(&verifies_new_guarded)},
      {Py_tp_dealloc, reinterpret_cast<void*>(&verifies_dealloc)},
      {Py_tp_call, reinterpret_cast<void*>(&verifies_call)},
      {Py_tp_doc, const_cast<char*>(kVerifiesDoc)},
      {0, nullptr},
  };
  static PyType_Spec spec = {
      "vell.verifies", static_cast<int>(sizeof(VerifiesObject)), 0, Py_TPFLAGS_DEFAULT, slots,
  };
  PyObject* type = PyType_FromSpec(&spec);
  if (type == nullptr) return nullptr;
  // The doc slot carries only the text signature; the class itself has no documentation.
  if (PyObject_SetAttrString(type, "__doc__", Py_None) != 0) {
    Py_DECREF(type);
    return nullptr;
  }
  return type;
}

}  // namespace

PyObject* verifies_type() {
  // Built under the interpreter lock by the first module body that needs it, then only read.
  static PyObject* type = nullptr;
  if (type == nullptr) type = create_type();
  return type;
}

}  // namespace vell::python
