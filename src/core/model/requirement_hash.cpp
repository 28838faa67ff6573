// The requirement's content hash. Every stored hash (requirement files, evidence, reviews)
// depends on these labels, their order and the value texts, so none of them may change.

#include "core/model/content_hasher.hpp"
#include "core/model/requirement.hpp"

namespace vell::model {

std::string Requirement::compute_content_hash() const {
  ContentHasher hasher;
  hasher.field("id", id.str());
  hasher.field("statement", statement);
  for (const auto& parent : trace.parents) hasher.field("parent", parent.str());
  for (const auto& other : trace.depends_on) hasher.field("depends_on", other.str());
  for (const auto& other : trace.derived_from) hasher.field("derived_from", other.str());
  for (const auto& other : trace.refines) hasher.field("refines", other.str());
  for (const auto& need : trace.satisfies) hasher.field("satisfies", need.str());
  hasher.field("verification.method", verification.method);
  hasher.field("verification.level", verification.level);
  hasher.field("verification.phase", verification.phase);
  for (const Parameter& parameter : parameters) {
    hasher.field("parameter.name", parameter.name);
    hasher.field("parameter.operator", parameter.op);
    hasher.field("parameter.value", value_text(parameter));
    hasher.field("parameter.unit", parameter.unit.value_or(""));
    hasher.field("parameter.tolerance", tolerance_text(parameter));
  }
  return std::move(hasher).finish();
}

}  // namespace vell::model
