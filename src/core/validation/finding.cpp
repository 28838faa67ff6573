#include "core/validation/finding.hpp"

#include <utility>

namespace vell::validation {

model::Diagnostic finding(std::string_view code, std::string message) {
  return *model::Diagnostic::make(code, std::move(message));
}

}  // namespace vell::validation
