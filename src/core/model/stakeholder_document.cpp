/*
 * Binds the generic TOML reader, writer and JSON form to the stakeholder record, whose keys and
 * write conditions come from its describe overload.
 */
#include "core/model/stakeholder_document.hpp"

#include "toml/json_form.hpp"
#include "toml/reader.hpp"
#include "toml/writer.hpp"

namespace vell::model {

util::Expected<Stakeholder, toml::Error> read_stakeholder(std::string_view text) {
  return toml::read_document<Stakeholder>(text);
}

std::string write_stakeholder_toml(const Stakeholder& stakeholder) {
  return toml::write_document(stakeholder, toml::Mode::kPretty);
}

void write_json(util::JsonWriter& out, const Stakeholder& stakeholder) {
  toml::write_json(stakeholder, out);
}

}  // namespace vell::model
