#include "core/validation/finding.hpp"

#include <utility>

namespace vell::validation {

model::Diagnostic finding(std::string_view code, std::string message) {
  return *model::Diagnostic::make(code, std::move(message));
}

model::Diagnostic item_finding(const repository::RequirementSetData& set, model::EntityRef item,
                               std::string_view code, std::string message, std::string_view field) {
  model::Diagnostic diagnostic = finding(code, std::move(message));
  if (const std::filesystem::path* file = set.path_of(item)) diagnostic.file(*file);
  diagnostic.subject(std::move(item)).field(field);
  return diagnostic;
}

}  // namespace vell::validation
