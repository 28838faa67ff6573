/*
 * Builds diagnostics in two steps: a bare one from code and message, then its placement on an
 * item. Callers with one message for several items run the steps apart; item_finding() chains
 * them.
 */
#include "core/validation/finding.hpp"

#include <utility>

namespace vell::validation {

model::Diagnostic finding(std::string_view code, std::string message) {
  // The result is dereferenced unchecked, so `code` must be one that make() accepts.
  return *model::Diagnostic::make(code, std::move(message));
}

model::Diagnostic about_item(const repository::RequirementSetData& set,
                             model::Diagnostic diagnostic, model::EntityRef item,
                             std::string_view field) {
  // The path is looked up first because the next statement moves `item` away. `diagnostic` is this
  // function's own copy, so a caller can pass the same one for many items.
  if (const auto file = set.path_of(item)) diagnostic.file(*file);
  diagnostic.subject(std::move(item)).field(field);
  return diagnostic;
}

model::Diagnostic item_finding(const repository::RequirementSetData& set, model::EntityRef item,
                               std::string_view code, std::string message, std::string_view field) {
  return about_item(set, finding(code, std::move(message)), std::move(item), field);
}

std::vector<std::string> item_fields() {
  // A group key such as "trace" stands beside its subkeys because cycle findings name the group
  // itself.
  return {"id",
          "category",
          "type",
          "state",
          "priority",
          "criticality",
          "rationale",
          "statement",
          "tbd",
          "tbr",
          "content_hash",
          "stakeholders",
          "trace",
          "trace.parents",
          "trace.derived_from",
          "trace.refines",
          "trace.conflicts_with",
          "trace.depends_on",
          "trace.related",
          "trace.satisfies",
          "validation.stakeholder",
          "verification.method",
          "verification.level",
          "verification.phase",
          "verification.activities"};
}

}  // namespace vell::validation
