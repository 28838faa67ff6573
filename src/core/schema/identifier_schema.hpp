#pragma once
// The "$defs" entries of the identifier types: plain strings with a description.

#include <string_view>

#include "util/json_value.hpp"

namespace vell::schema {

/// The schema of the identifier type `name` ("RequirementId", "NeedId", "StakeholderId").
util::JsonValue identifier_schema(std::string_view name);

}  // namespace vell::schema
