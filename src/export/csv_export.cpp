#include "export/export_parts.hpp"
#include "export/exporter.hpp"

namespace vell::exports {
namespace {

void append_csv(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string escape_csv(std::string_view text) {
  std::string field;
  append_csv(field, text);
  return field;
}

util::Expected<void, ExportError> render_csv(const repository::RequirementSetData& set,
                                             const util::TextSink& write, std::size_t threads) {
  const auto requirements = entries_of(set.requirements);
  ExportParts parts;
  parts.add_text("id,title,category,type,state,priority,verification_method\n");
  parts.add_each(requirements.size(), [&](std::string& out, std::size_t at) {
    const auto& [id, requirement] = *requirements[at];
    const std::string_view fields[] = {
        id.str(),          requirement.title,    requirement.category,           requirement.type,
        requirement.state, requirement.priority, requirement.verification.method};
    bool first = true;
    for (const std::string_view field : fields) {
      if (!first) out += ',';
      first = false;
      append_csv(out, field);
    }
    out += '\n';
  });
  return parts.render(requirements.size(), write, threads);
}

}  // namespace vell::exports
