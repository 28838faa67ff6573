/*
 * Converts a need to and from its file text through the generic TOML codec; the pretty and compact
 * forms differ only in the mode passed to the writer.
 */
#include "core/model/need_document.hpp"

#include "toml/json_form.hpp"
#include "toml/reader.hpp"
#include "toml/writer.hpp"

namespace vell::model {

util::Expected<Need, toml::Error> read_need(std::string_view text) {
  return toml::read_document<Need>(text);
}

std::string write_need_toml(const Need& need) {
  return toml::write_document(need, toml::Mode::kPretty);
}

std::string write_need_toml_compact(const Need& need) {
  return toml::write_document(need, toml::Mode::kPlain);
}

void write_json(util::JsonWriter& out, const Need& need) { toml::write_json(need, out); }

}  // namespace vell::model
