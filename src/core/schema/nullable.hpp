#pragma once
// Turning a schema into the schema of an optional value: the same values, and null.

#include "util/json_value.hpp"

namespace vell::schema {

/// The schema that accepts what `schema` accepts and null; a schema that already
/// accepts null through an "anyOf" alternative comes back unchanged.
util::JsonValue accept_null(util::JsonValue schema);

}  // namespace vell::schema
