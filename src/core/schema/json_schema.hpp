#pragma once
// The JSON Schema (draft 2020-12) document of one kind of file.

#include <optional>
#include <string_view>

#include "util/json_value.hpp"

namespace vell::schema {

/// The meta-schema every document declares.
inline constexpr std::string_view kMetaSchema = "https://json-schema.org/draft/2020-12/schema";

/// The document of the kind named exactly `kind` ("config", "requirement", "need",
/// "stakeholder", "evidence"), built afresh; nothing for any other text.
std::optional<util::JsonValue> json_schema(std::string_view kind);

}  // namespace vell::schema
