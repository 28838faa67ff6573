#include "entry_guard.hpp"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "fault_exception.hpp"

namespace vell::python {

cli::Fault escaped_fault() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {  // a size beyond what any allocation can hold
  } catch (const std::exception& error) {
    try {
      return cli::Fault{std::string("internal error: ") + error.what()};
    } catch (...) {
      // No memory for its text.
    }
  } catch (...) {
    return cli::Fault{};
  }
  return cli::Fault{.message = {}, .out_of_memory = true};
}

PyObject* raise_escaped(const cli::Fault& fault) {
  if (fault.out_of_memory) return PyErr_NoMemory();
  try {
    cli::report_fault(fault);
    return set_fault_exception(fault);
  } catch (...) {
    if (util::thread_ending()) throw;  // the report's write is where a cancelled thread ends
    // Reporting the fault itself failed (no memory for its text).
    return PyErr_NoMemory();
  }
}

}  // namespace vell::python
