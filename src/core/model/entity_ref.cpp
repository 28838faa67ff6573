/*
 * Reads the identifier out of whichever kind the reference holds, and writes it bare or as a kind
 * and id pair.
 */
#include "core/model/entity_ref.hpp"

namespace vell::model {

const std::string& EntityRef::id() const {
  // The explicit return type matters: without it the lambda would return a copy, and the reference
  // would dangle.
  return std::visit([](const auto& id) -> const std::string& { return id.str(); }, id_);
}

std::ostream& operator<<(std::ostream& out, const EntityRef& ref) {
  return out.write(ref.id().data(), static_cast<std::streamsize>(ref.id().size()));
}

void write_json(util::JsonWriter& out, const EntityRef& ref) {
  out.begin_object();
  out.entry("kind", kind_name(ref.kind()));
  out.entry("id", ref.id());
  out.end_object();
}

util::JsonValue to_json_value(const EntityRef& ref) {
  util::JsonValue value = util::JsonValue::object();
  value.set("kind", kind_name(ref.kind()));
  value.set("id", ref.id());
  return value;
}

}  // namespace vell::model
