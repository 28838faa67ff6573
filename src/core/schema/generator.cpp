/*
 * Translates record descriptions into JSON Schema by mutual recursion: records walk their fields,
 * fields dress up the schema of their kind, and kinds descend into lists, maps and further
 * records. Named kinds are defined once and referred to by "$ref" everywhere else. The definitions
 * pile up as a side effect of that walk, so they are complete only once the root record's schema
 * has been returned.
 */
#include "core/schema/generator.hpp"

#include <utility>

#include "core/schema/identifier_schema.hpp"
#include "core/schema/nullable.hpp"

namespace vell::schema {
namespace {

using util::JsonValue;

JsonValue typed(std::string_view type) {
  JsonValue schema = JsonValue::object();
  schema.set("type", type);
  return schema;
}

JsonValue unsigned_integer(std::string_view format, std::optional<std::uint64_t> maximum) {
  JsonValue schema = typed("integer");
  schema.set("format", format);
  schema.set("minimum", 0);
  if (maximum) schema.set("maximum", *maximum);
  return schema;
}

// A keyword added to the boolean schema `true` leaves an object holding only that keyword,
// which accepts the same values.
void add_keyword(JsonValue& schema, std::string_view key, JsonValue value) {
  if (schema.kind() == JsonValue::Kind::kBool) {
    JsonValue object = JsonValue::object();
    // The schema `false` becomes {"not": {}}, which still rejects every value, so adding a
    // description does not loosen it.
    if (!schema.as_bool()) object.set("not", JsonValue::object());
    schema = std::move(object);
  }
  schema.set(key, std::move(value));
}

std::string reference_to(const std::string& name) { return "#/$defs/" + name; }

}  // namespace

// Definitions are told apart by name alone: a name seen before never calls `build` again, so kinds
// sharing a name share whichever definition came first.
template <class Build>
JsonValue Generator::reference(const std::string& name, Build build) {
  // Reserved before it is built, so a record that reaches itself again only refers to it.
  if (reserved_.insert(name).second) {
    JsonValue definition = build();
    definitions_.insert_or_assign(name, std::move(definition));
  }
  JsonValue schema = JsonValue::object();
  schema.set("$ref", reference_to(name));
  return schema;
}

JsonValue Generator::kind_schema(const toml::KindInfo& kind) {
  using toml::ValueKind;
  switch (kind.kind) {
    case ValueKind::kString:
    case ValueKind::kDate:    // the date form is the reader's concern, not the schema's
    case ValueKind::kParsed:  // likewise a semantic version
      return typed("string");
    case ValueKind::kIdentifier:
      // Without a name there is nothing to file the identifier under in "$defs", so it is written
      // inline.
      if (kind.name.empty()) return typed("string");
      return reference(kind.name, [&] { return identifier_schema(kind.name); });
    case ValueKind::kBoolean:
      return typed("boolean");
    case ValueKind::kU8:
      return unsigned_integer("uint8", 255);
    case ValueKind::kU32:
      // Only the 8-bit kind gets a maximum; the wider ones are bounded below by 0 and state their
      // width through the format.
      return unsigned_integer("uint32", std::nullopt);
    case ValueKind::kUsize:
      return unsigned_integer("uint", std::nullopt);
    case ValueKind::kF64: {
      JsonValue schema = typed("number");
      schema.set("format", "double");
      return schema;
    }
    case ValueKind::kAny:
      return JsonValue(true);
    case ValueKind::kList: {
      JsonValue schema = typed("array");
      // The list itself is inline, but its element may be a reference: a list of records named R
      // gives "items" the value {"$ref": "#/$defs/R"}.
      schema.set("items", kind_schema(kind.element.at(0)));
      return schema;
    }
    case ValueKind::kMap: {
      JsonValue schema = typed("object");
      schema.set("additionalProperties", kind_schema(kind.element.at(0)));
      return schema;
    }
    case ValueKind::kEnum:
      return reference(kind.name, [&] {
        JsonValue schema = typed("string");
        JsonValue values = JsonValue::array();
        for (const std::string& value : kind.values) values.push_back(value);
        schema.set("enum", std::move(values));
        return schema;
      });
    case ValueKind::kRecord: {
      const toml::RecordInfo& record = kind.record();
      // Filed under the record's own name, whereas identifiers and enumerations use the name held
      // in the kind.
      return reference(record.name(), [&] { return record_schema(record); });
    }
  }
  // Every case above returns, so this answers only a kind the switch does not list, with a schema
  // that accepts anything.
  return JsonValue(true);
}

JsonValue Generator::field_schema(const toml::FieldInfo& field) {
  JsonValue schema = kind_schema(field.kind);
  // Null is added before the other keywords. A reference is wrapped as {"anyOf": [{"$ref": ...},
  // {"type": "null"}]}, and the description and default then stand beside "anyOf", where they
  // describe the whole field and not just its first alternative.
  if (field.holds_optional) schema = accept_null(std::move(schema));
  if (!field.doc.empty()) add_keyword(schema, "description", field.doc);
  // A default the writer leaves out would tell an editor to write a value vell never writes.
  if (field.default_value && field.default_written) {
    add_keyword(schema, "default", *field.default_value);
  }
  return schema;
}

JsonValue Generator::record_schema(const toml::RecordInfo& record) {
  JsonValue schema = typed("object");
  if (!record.ignores_unknown()) schema.set("additionalProperties", false);
  JsonValue properties = JsonValue::object();
  JsonValue required = JsonValue::array();
  for (const auto& field : record.fields()) {
    const toml::FieldInfo& info = field->info();
    properties.set(info.key, field_schema(info));
    if (info.presence == toml::Presence::kRequired) required.push_back(info.key);
  }
  // Empty "properties" and "required" are left out of the schema; the required keys keep the order
  // of the fields.
  if (!record.fields().empty()) schema.set("properties", std::move(properties));
  if (!required.as_array().empty()) schema.set("required", std::move(required));
  if (!record.doc().empty()) schema.set("description", record.doc());
  return schema;
}

}  // namespace vell::schema
