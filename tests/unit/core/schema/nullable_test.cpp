// Widening a schema to accept null, as every optional field's schema is made.

#include "core/schema/nullable.hpp"

#include <gtest/gtest.h>

#include "unit/core/schema/json_text.hpp"

namespace vell::schema {
namespace {

using util::JsonValue;

JsonValue object(std::initializer_list<std::pair<const char*, JsonValue>> entries) {
  JsonValue value = JsonValue::object();
  // Entries are copied, because the elements of an initializer list are const.
  for (const auto& [key, entry] : entries) value.set(key, entry);
  return value;
}

// The braces at the call convert each item, so texts, nullptr and built values can be mixed in one
// list.
JsonValue array(std::initializer_list<JsonValue> items) { return JsonValue::Array(items); }

TEST(AcceptNull, Rules) {
  const JsonValue null_type = object({{"type", "null"}});
  const JsonValue ref = object({{"$ref", "#/$defs/Approval"}});
  const JsonValue nullable_any_of = object({{"anyOf", array({ref, null_type})}});
  struct Case {
    const char* name;
    JsonValue in;
    JsonValue out;
  };
  // A true schema already accepts null; false accepts nothing, so null alone remains. Null is
  // added once: ["string", "integer"] gains it at the end, while ["string", "null"] stays. With
  // enum and type together both must gain it, since a value has to pass each keyword. An anyOf
  // with a neighbour such as description is wrapped whole, even if its own list holds null.
  const Case cases[] = {
      {"true stays", true, true},
      {"false becomes null only", false, null_type},
      {"single type gains null", object({{"type", "string"}}),
       object({{"type", array({"string", "null"})}})},
      {"other keywords kept", object({{"format", "double"}, {"type", "number"}}),
       object({{"format", "double"}, {"type", array({"number", "null"})}})},
      {"type array gains null once", object({{"type", array({"string", "integer"})}}),
       object({{"type", array({"string", "integer", "null"})}})},
      {"type array with null unchanged", object({{"type", array({"string", "null"})}}),
       object({{"type", array({"string", "null"})}})},
      {"null type unchanged", null_type, null_type},
      {"reference wrapped", ref, nullable_any_of},
      {"nullable anyOf unchanged", nullable_any_of, nullable_any_of},
      {"anyOf beside another keyword wrapped",
       object({{"anyOf", array({ref, null_type})}, {"description", "d"}}),
       object({{"anyOf", array({object({{"anyOf", array({ref, null_type})}, {"description", "d"}}),
                                null_type})}})},
      {"const becomes enum", object({{"const", "x"}}), object({{"enum", array({"x", nullptr})}})},
      {"null const dropped", object({{"const", nullptr}}), JsonValue::object()},
      {"enum gains null", object({{"enum", array({"passed", "failed"})}, {"type", "string"}}),
       object(
           {{"enum", array({"passed", "failed", nullptr})}, {"type", array({"string", "null"})}})},
  };
  for (const Case& c : cases) {
    // Printed texts are compared, so a failure shows both schemas as readable JSON under the name
    // of the case.
    EXPECT_EQ(testing::compact(accept_null(c.in)), testing::compact(c.out)) << c.name;
  }
}

}  // namespace
}  // namespace vell::schema
