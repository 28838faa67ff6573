#pragma once
// A need file's text, its compact form and the need's JSON form.

#include <string>
#include <string_view>

#include "core/model/need.hpp"
#include "toml/error.hpp"
#include "util/expected.hpp"
#include "util/json_writer.hpp"

namespace vell::model {

/// Reads one need file's text; the failure is the first fault with its position.
util::Expected<Need, toml::Error> read_need(std::string_view text);

/// The pretty TOML document of a need: the text of a new need file.
std::string write_need_toml(const Need& need);

/// The same document with every list on its key's line, for comparing versions of a need.
std::string write_need_toml_compact(const Need& need);

/// Writes the need as one JSON object at the writer's current depth.
void write_json(util::JsonWriter& out, const Need& need);

}  // namespace vell::model
