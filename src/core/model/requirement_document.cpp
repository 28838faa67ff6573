/*
 * Binds the generic TOML reader, writer and JSON form to the requirement record, so callers need
 * not name the codec's templates or modes.
 */
#include "core/model/requirement_document.hpp"

#include "toml/json_form.hpp"
#include "toml/reader.hpp"
#include "toml/writer.hpp"

namespace vell::model {

util::Expected<Requirement, toml::Error> read_requirement(std::string_view text) {
  return toml::read_document<Requirement>(text);
}

std::string write_requirement_toml(const Requirement& requirement) {
  return toml::write_document(requirement, toml::Mode::kPretty);
}

std::string write_requirement_toml_compact(const Requirement& requirement) {
  return toml::write_document(requirement, toml::Mode::kPlain);
}

// The codec's function of the same name takes its arguments in the opposite order.
void write_json(util::JsonWriter& out, const Requirement& requirement) {
  toml::write_json(requirement, out);
}

}  // namespace vell::model
