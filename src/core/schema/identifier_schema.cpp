#include "core/schema/identifier_schema.hpp"

#include <array>
#include <utility>

namespace vell::schema {
namespace {

struct IdentifierText {
  std::string_view name;
  std::string_view description;
};

// The identifiers are free texts in the files, so the schemas hold no pattern; the
// descriptions only show what one usually looks like.
constexpr std::array<IdentifierText, 3> kIdentifiers = {{
    {"RequirementId", "Identifier of a requirement, e.g. `KELO-SYS-0001`."},
    {"NeedId", "Identifier of a stakeholder need, e.g. `NEED-0001`."},
    {"StakeholderId", "Identifier of a stakeholder, e.g. `STK-001`."},
}};

}  // namespace

util::JsonValue identifier_schema(std::string_view name) {
  util::JsonValue schema = util::JsonValue::object();
  schema.set("type", "string");
  for (const IdentifierText& identifier : kIdentifiers) {
    if (identifier.name == name) schema.set("description", identifier.description);
  }
  return schema;
}

}  // namespace vell::schema
