#pragma once
// The JSON form of records and free values, through the util JSON writer.

#include "toml/free_value.hpp"
#include "toml/record.hpp"
#include "toml/write_node.hpp"
#include "util/json_value.hpp"
#include "util/json_writer.hpp"

namespace vell::toml {

/// Writes a write tree as one JSON value; tables keep their entry order, date-times become
/// {"$__toml_private_datetime": "<TOML text>"}.
void write_json(const WriteNode& node, util::JsonWriter& out);

/// Writes a free value as JSON (tables as objects with bytewise-ordered keys).
void write_json(const FreeValue& value, util::JsonWriter& out);

/// Writes a record as one JSON object, its written keys in declaration order.
template <Described T>
void write_json(const T& record, util::JsonWriter& out) {
  write_json(record_to_node(describe(Tag<T>{}), &record, Target::kJson), out);
}

/// A record as a generic JSON value (whose objects print their keys sorted).
template <Described T>
util::JsonValue to_json_value(const T& record) {
  return node_to_json_value(record_to_node(describe(Tag<T>{}), &record, Target::kJson));
}

}  // namespace vell::toml
