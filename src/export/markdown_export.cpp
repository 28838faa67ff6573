#include "export/exporter.hpp"

namespace vell::exports {

std::string markdown_text(const repository::RequirementSetData& set) {
  std::string text = "# Requirements Export\n\n";
  for (const auto& [id, r] : set.requirements) {
    text += "## " + id.str() + "\n\n- title: " + r.title + "\n- category: " + r.category +
            "\n- type: " + r.type + "\n- state: " + r.state + "\n- statement: " + r.statement +
            "\n\n";
  }
  if (!set.stakeholders.empty()) {
    text += "# Stakeholders\n\n";
    for (const auto& [id, s] : set.stakeholders) {
      text += "## " + id.str() + "\n\n- name: " + s.name + "\n";
      if (s.role) text += "- role: " + *s.role + "\n";
      if (s.organization) text += "- organization: " + *s.organization + "\n";
      text += "\n";
    }
  }
  if (!set.needs.empty()) {
    text += "# Stakeholder Needs\n\n";
    for (const auto& [id, n] : set.needs) {
      text += "## " + id.str() + "\n\n- title: " + n.title + "\n- state: " + n.state +
              "\n- statement: " + n.statement + "\n";
      if (!n.stakeholders.empty()) {
        text += "- stakeholders: ";
        for (std::size_t i = 0; i < n.stakeholders.size(); ++i) {
          if (i > 0) text += ", ";
          text += n.stakeholders[i].str();
        }
        text += "\n";
      }
      text += "\n";
    }
  }
  return text;
}

}  // namespace vell::exports
