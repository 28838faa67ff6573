#pragma once
// The failure of an exporter: writing the file, or building its JSON.

#include <string>

namespace vell::exports {

struct ExportError {
  enum class Kind { kIo, kJson };
  Kind kind = Kind::kIo;
  std::string cause;  // the operating system's or the JSON writer's text

  /// "I/O error writing export: {}" or "JSON serialization error: {}".
  std::string message() const;
};

}  // namespace vell::exports
