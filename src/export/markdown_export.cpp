/*
 * Renders a requirement set as Markdown: the title and the requirements, then stakeholders and
 * needs, each of these two only when it has entries. The text is queued as parts in document order
 * and handed to the sink by the final render call. The closures hold the entry lists by reference,
 * so those locals have to stay alive until that call returns.
 */
#include "export/export_parts.hpp"
#include "export/exporter.hpp"

namespace vell::exports {

util::Expected<void, ExportError> render_markdown(const repository::RequirementSetData& set,
                                                  const util::TextSink& write,
                                                  std::size_t threads) {
  const auto requirements = entries_of(set.requirements);
  const auto needs = entries_of(set.needs);
  ExportParts parts;
  parts.add_text("# Requirements Export\n\n");
  parts.add_each(requirements.size(), [&](std::string& out, std::size_t at) {
    const auto& [id, r] = *requirements[at];
    out += "## ";
    out += id.str();
    out += "\n\n- title: ";
    out += r.title;
    out += "\n- category: ";
    out += r.category;
    out += "\n- type: ";
    out += r.type;
    out += "\n- state: ";
    out += r.state;
    out += "\n- statement: ";
    out += r.statement;
    out += "\n\n";
  });
  if (!set.stakeholders.empty()) {
    // All stakeholders form one part, unlike the requirements and needs, which are added entry by
    // entry.
    parts.add([&set](std::string& out) -> std::optional<std::string> {
      out += "# Stakeholders\n\n";
      for (const auto& [id, s] : set.stakeholders) {
        out += "## ";
        out += id.str();
        out += "\n\n- name: ";
        out += s.name;
        out += "\n";
        // An absent role or organization drops its whole line, so no empty bullet is left.
        if (s.role) {
          out += "- role: ";
          out += *s.role;
          out += "\n";
        }
        if (s.organization) {
          out += "- organization: ";
          out += *s.organization;
          out += "\n";
        }
        out += "\n";
      }
      return std::nullopt;
    });
  }
  if (!needs.empty()) {
    parts.add_text("# Stakeholder Needs\n\n");
    parts.add_each(needs.size(), [&](std::string& out, std::size_t at) {
      const auto& [id, n] = *needs[at];
      out += "## ";
      out += id.str();
      out += "\n\n- title: ";
      out += n.title;
      out += "\n- state: ";
      out += n.state;
      out += "\n- statement: ";
      out += n.statement;
      out += "\n";
      // Ids A and B give `- stakeholders: A, B`; an empty list gives no line.
      if (!n.stakeholders.empty()) {
        out += "- stakeholders: ";
        for (std::size_t i = 0; i < n.stakeholders.size(); ++i) {
          if (i > 0) out += ", ";
          out += n.stakeholders[i].str();
        }
        out += "\n";
      }
      out += "\n";
    });
  }
  return parts.render(requirements.size() + needs.size(), write, threads);
}

}  // namespace vell::exports
