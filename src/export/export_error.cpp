#include "export/export_error.hpp"

namespace vell::exports {

std::string ExportError::message() const {
  return (kind == Kind::kIo ? "I/O error writing export: " : "JSON serialization error: ") + cause;
}

}  // namespace vell::exports
