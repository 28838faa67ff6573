#include "export/exporter.hpp"

namespace vell::exports {

std::string escape_csv(std::string_view text) {
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string csv_text(const repository::RequirementSetData& set) {
  std::string text = "id,title,category,type,state,priority,verification_method\n";
  for (const auto& [id, requirement] : set.requirements) {
    const std::string_view fields[] = {
        id.str(),          requirement.title,    requirement.category,           requirement.type,
        requirement.state, requirement.priority, requirement.verification.method};
    bool first = true;
    for (const std::string_view field : fields) {
      if (!first) text += ',';
      first = false;
      text += escape_csv(field);
    }
    text += '\n';
  }
  return text;
}

}  // namespace vell::exports
