/*
 * Widens a schema by one value, null, in a way that depends on its shape: booleans are answered
 * directly, a schema that combines others is wrapped in an "anyOf", and a plain object is edited
 * in place. The check for an existing null alternative has to come before the wrapping, or
 * widening twice would nest one "anyOf" inside another.
 */
#include "core/schema/nullable.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace vell::schema {
namespace {

using util::JsonValue;

JsonValue null_schema() {
  JsonValue schema = JsonValue::object();
  schema.set("type", "null");
  return schema;
}

// Looks at "type" alone, as a string or as an array containing "null"; null allowed through
// "const" or "enum" is not noticed.
bool admits_null(const JsonValue& schema) {
  if (schema.kind() != JsonValue::Kind::kObject) return false;
  const auto found = schema.as_object().find("type");
  if (found == schema.as_object().end()) return false;
  const JsonValue& type = found->second;
  if (type == JsonValue("null")) return true;
  if (type.kind() != JsonValue::Kind::kArray) return false;
  return std::ranges::find(type.as_array(), JsonValue("null")) != type.as_array().end();
}

// Only "anyOf" already offering a null alternative is left alone; any other combination
// is wrapped whole, so its own meaning is kept inside the first alternative.
bool is_nullable_any_of(const JsonValue::Object& object) {
  // A keyword beside "anyOf" constrains the value too, so a null alternative would no longer prove
  // that null is accepted.
  if (object.size() != 1) return false;
  const auto any_of = object.find("anyOf");
  if (any_of == object.end() || any_of->second.kind() != JsonValue::Kind::kArray) return false;
  return std::ranges::any_of(any_of->second.as_array(), admits_null);
}

bool combines_schemas(const JsonValue::Object& object) {
  constexpr std::array<std::string_view, 5> kKeywords = {"$ref", "anyOf", "allOf", "oneOf", "if"};
  return std::ranges::any_of(kKeywords, [&](std::string_view key) { return object.contains(key); });
}

void widen_in_place(JsonValue::Object& object) {
  // The type "string" becomes ["string", "null"], and a type that names null already is kept.
  if (auto type = object.find("type"); type != object.end()) {
    JsonValue& value = type->second;
    if (value.kind() == JsonValue::Kind::kString && value.as_string() != "null") {
      value = JsonValue::Array{std::move(value), JsonValue("null")};
    } else if (value.kind() == JsonValue::Kind::kArray &&
               std::ranges::find(value.as_array(), JsonValue("null")) == value.as_array().end()) {
      value.push_back("null");
    }
  }
  // Keywords apply together, so widening "type" alone would not let null through. {"type":
  // "string", "const": "a"} ends up with the type ["string", "null"] and the enum ["a", null].
  if (auto constant = object.find("const"); constant != object.end()) {
    JsonValue value = std::move(constant->second);
    object.erase(constant);
    if (!value.is_null()) object.insert_or_assign("enum", JsonValue::Array{std::move(value), {}});
  } else if (auto values = object.find("enum");
             values != object.end() && values->second.kind() == JsonValue::Kind::kArray) {
    auto& items = values->second.as_array();
    if (std::ranges::find(items, JsonValue()) == items.end()) items.emplace_back();
  }
}

}  // namespace

JsonValue accept_null(JsonValue schema) {
  if (schema.kind() == JsonValue::Kind::kBool) {
    // `true` accepts null already; `false` accepts nothing, so null is all that the widened schema
    // allows.
    return schema.as_bool() ? std::move(schema) : null_schema();
  }
  if (schema.kind() != JsonValue::Kind::kObject) return schema;
  JsonValue::Object& object = schema.as_object();
  if (is_nullable_any_of(object)) return schema;
  if (combines_schemas(object)) {
    JsonValue wrapped = JsonValue::object();
    wrapped.set("anyOf", JsonValue::Array{std::move(schema), null_schema()});
    return wrapped;
  }
  widen_in_place(object);
  return schema;
}

}  // namespace vell::schema
