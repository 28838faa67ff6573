/*
 * Writes a requirement set as one Graphviz digraph. All nodes come first, for stakeholders, needs
 * and requirements in turn, then the edges, which run from the item that holds a link to the item
 * it names. Every piece is appended to a single string, and text taken from items passes through
 * the escaping helpers on its way there. Shapes and fills tell the kinds apart, and requirement
 * fills depend on the categories in use.
 */
#include "core/analysis/dot_graph.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

namespace vell::analysis {
namespace {

// Eight soft fills, reused in turn when there are more categories than colours.
constexpr std::array<std::string_view, 8> kPalette = {
    "#AED6F1", "#A9DFBF", "#FAD7A0", "#F1948A", "#D7BDE2", "#A3E4D7", "#F9E79F", "#FADBD8",
};

// A value may hold any text, so it must not be able to end its quoted string early.
void append_escaped(std::string& out, std::string_view value) {
  for (const char c : value) {
    // Backslashes are escaped too, so a title that contains a backslash and an n shows those two
    // characters and not a line break.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
}

void append_quoted(std::string& out, std::string_view value) {
  out += '"';
  append_escaped(out, value);
  out += '"';
}

// Colours follow the sorted categories actually in use, so a category only in the
// configuration takes no palette slot.
std::map<std::string_view, std::string_view> category_colours(
    const repository::RequirementSetData& set) {
  // Keys are views into the requirements' own category strings, so the map must not outlive the
  // set.
  std::map<std::string_view, std::string_view> colours;
  for (const auto& [id, requirement] : set.requirements) colours[requirement.category] = {};
  std::size_t index = 0;
  // The map iterates in sorted order, so colours do not depend on the order of requirements. A
  // ninth category has index 8, and 8 % 8 is 0, so it gets the first colour again.
  for (auto& [category, colour] : colours) colour = kPalette[index++ % kPalette.size()];
  return colours;
}

// A category that the configuration lacks is drawn like a non-root one.
std::string_view shape_of(const repository::RequirementSetData& set, const std::string& category) {
  const auto found = set.config.categories.find(category);
  return found != set.config.categories.end() && found->second.is_root ? "box" : "ellipse";
}

// The tooltip must arrive escaped, because it may hold DOT's line break, whose backslash a second
// escaping would double.
void append_node(std::string& out, std::string_view id, std::string_view shape,
                 std::string_view fill, std::string_view escaped_tooltip) {
  out += "    ";
  append_quoted(out, id);
  out += " [ label=";
  append_quoted(out, id);
  out += " shape=";
  out += shape;
  out += " fillcolor=\"";
  out += fill;
  out += "\" tooltip=\"";
  out += escaped_tooltip;
  out += "\" ];\n";
}

std::string escaped(std::string_view value) {
  std::string out;
  append_escaped(out, value);
  return out;
}

// "title\ncategory  |  state  |  priority", where \n is DOT's own line break.
std::string requirement_tooltip(const model::Requirement& requirement) {
  std::string out = escaped(requirement.title);
  // Appended as a backslash and an n after the title has been escaped, so this pair stays a line
  // break.
  out += "\\n";
  append_escaped(out, requirement.category);
  out += "  |  ";
  append_escaped(out, requirement.state);
  out += "  |  ";
  append_escaped(out, requirement.priority);
  return out;
}

// The attributes text brings its own leading space and brackets; an empty one gives a plain edge.
template <class Ids>
void append_edges(std::string& out, std::string_view from, const Ids& targets,
                  std::string_view attributes) {
  for (const auto& target : targets) {
    out += "    ";
    append_quoted(out, from);
    out += " -> ";
    append_quoted(out, target.str());
    out += attributes;
    out += ";\n";
  }
}

}  // namespace

std::string to_dot(const repository::RequirementSet<repository::Validated>& set) {
  std::string out =
      "digraph {\n"
      "    node [style=filled fontname=\"Helvetica\"];\n"
      "    edge [fontname=\"Helvetica\" fontsize=10];\n";

  for (const auto& [id, stakeholder] : set.stakeholders) {
    append_node(out, id.str(), "house", "#E5E7EB", escaped(stakeholder.name));
  }
  for (const auto& [id, need] : set.needs) {
    append_node(out, id.str(), "note", "#FEF3C7", escaped(need.title));
  }
  const auto colours = category_colours(set);
  for (const auto& [id, requirement] : set.requirements) {
    // The lookup cannot throw, because the colour map was built from these same requirements.
    append_node(out, id.str(), shape_of(set, requirement.category),
                colours.at(requirement.category), requirement_tooltip(requirement));
  }

  for (const auto& [id, need] : set.needs) {
    append_edges(out, id.str(), need.stakeholders, " [ style=dotted label=\"raised by\" ]");
  }
  for (const auto& [id, requirement] : set.requirements) {
    const model::Traceability& trace = requirement.trace;
    append_edges(out, id.str(), trace.satisfies, " [ color=darkgreen label=satisfies ]");
    append_edges(out, id.str(), trace.parents, "");
    append_edges(out, id.str(), trace.depends_on, " [ style=dashed color=blue label=depends ]");
    append_edges(out, id.str(), trace.derived_from, " [ style=dotted color=gray label=derived ]");
    append_edges(out, id.str(), trace.refines, " [ style=dashed color=purple label=refines ]");
    // Two requirements that list each other give two edges, one in each direction.
    append_edges(out, id.str(), trace.conflicts_with,
                 " [ style=dashed color=red label=conflicts ]");
  }

  out += "}\n";
  return out;
}

}  // namespace vell::analysis
