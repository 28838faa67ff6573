#pragma once
// A stakeholder file's text and the stakeholder's JSON form.

#include <string>
#include <string_view>

#include "core/model/stakeholder.hpp"
#include "toml/error.hpp"
#include "util/expected.hpp"
#include "util/json_writer.hpp"

namespace vell::model {

/// Reads one stakeholder file's text; the failure is the first fault with its position.
util::Expected<Stakeholder, toml::Error> read_stakeholder(std::string_view text);

/// The pretty TOML document of a stakeholder: the text of a new stakeholder file.
std::string write_stakeholder_toml(const Stakeholder& stakeholder);

/// Writes the stakeholder as one JSON object at the writer's current depth.
void write_json(util::JsonWriter& out, const Stakeholder& stakeholder);

}  // namespace vell::model
