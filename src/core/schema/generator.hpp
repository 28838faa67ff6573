#pragma once
// Builds the schemas of one document from the record descriptions the TOML codec reads
// and writes with: a record becomes an object schema, a field a property schema, and
// every record, identifier and enumeration a field names becomes one "$defs" entry that
// the field refers to.

#include <set>
#include <string>

#include "toml/kinds.hpp"
#include "toml/record.hpp"
#include "util/json_value.hpp"

namespace vell::schema {

/// One document's generator; it owns the "$defs" entries built so far.
class Generator {
 public:
  /// The object schema of `record`, written in place.
  util::JsonValue record_schema(const toml::RecordInfo& record);
  /// The schema of a field value of `kind`: a reference for records, identifiers and
  /// enumerations, the inline schema for everything else.
  util::JsonValue kind_schema(const toml::KindInfo& kind);
  /// The schema of one field: its kind's schema, widened to null when the value may be
  /// absent, with the field's description and shown default beside it.
  util::JsonValue field_schema(const toml::FieldInfo& field);
  /// The "$defs" entries built so far, keyed by name.
  const util::JsonValue::Object& definitions() const { return definitions_; }

 private:
  template <class Build>
  util::JsonValue reference(const std::string& name, Build build);

  util::JsonValue::Object definitions_;
  std::set<std::string, std::less<>> reserved_;
};

}  // namespace vell::schema
