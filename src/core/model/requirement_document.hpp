#pragma once
// Operations on a whole requirement document: read it from a file's text, render it as a new
// file, and write its JSON form. The JSON form is the same wherever a requirement is reported
// (the `add` report, the `context` briefing, the export), so all of them call write_json here.

#include <string>
#include <string_view>

#include "core/model/requirement.hpp"
#include "toml/error.hpp"
#include "util/expected.hpp"
#include "util/json_writer.hpp"

namespace vell::model {

/// Reads one requirement file's text. The failure is the first fault, with its message, its
/// byte range (0..0 for a missing top-level key) and the text attached for rendering.
util::Expected<Requirement, toml::Error> read_requirement(std::string_view text);

/// The pretty TOML document of a requirement: the text of a new requirement file.
std::string write_requirement_toml(const Requirement& requirement);

/// The same document with every array on one line, for comparing versions of a requirement.
std::string write_requirement_toml_compact(const Requirement& requirement);

/// Writes the requirement as one JSON object at the writer's current depth.
void write_json(util::JsonWriter& out, const Requirement& requirement);

}  // namespace vell::model
