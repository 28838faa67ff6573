#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"
#include "export/exporter.hpp"
#include "util/json_writer.hpp"

namespace vell::exports {
namespace {

template <class Map>
void write_members(util::JsonWriter& out, std::string_view key, const Map& items) {
  out.key(key);
  out.begin_object();
  for (const auto& [id, item] : items) {
    out.key(id.str());
    model::write_json(out, item);
  }
  out.end_object();
}

}  // namespace

util::Expected<std::string, ExportError> json_text(const repository::RequirementSetData& set) {
  util::JsonWriter out(util::JsonStyle::kPretty);
  out.begin_object();
  out.key("schema_version");
  out.integer(1);
  write_members(out, "requirements", set.requirements);
  write_members(out, "stakeholders", set.stakeholders);
  write_members(out, "needs", set.needs);
  out.end_object();
  auto text = out.finish();
  if (!text) return util::unexpected(ExportError{ExportError::Kind::kJson, text.error()});
  return std::move(*text);
}

}  // namespace vell::exports
