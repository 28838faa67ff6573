/*
 * Lays a write tree out as TOML text, giving each table its own section of key lines under a
 * header. A depth-first walk collects the sections in a list, parents before children, and a
 * second step joins those marked as shown. Sections pile up in the builder, so each document gets
 * a fresh one.
 */
#include "toml/writer.hpp"

#include <algorithm>
#include <vector>

namespace vell::toml {
namespace {

bool is_table(const WriteNode& node) { return std::holds_alternative<WriteTable>(node.data); }

// A non-empty array of tables only: it becomes element tables instead of a line.
bool is_array_of_tables(const WriteNode& node) {
  const auto* items = std::get_if<std::vector<WriteNode>>(&node.data);
  // An empty array must stay a key line, as it has no element to carry a header and would vanish.
  return items != nullptr && !items->empty() && std::all_of(items->begin(), items->end(), is_table);
}

struct Section {
  std::string header;  // empty for the root
  std::string body;
  bool shown = false;
};

class DocumentBuilder {
 public:
  explicit DocumentBuilder(Mode mode) : mode_(mode) {}

  void visit(const WriteTable& table, const std::string& path, bool element) {
    const std::size_t index = sections_.size();
    // The slot is taken before the children are visited, so the parent comes first. It is found
    // again by index afterwards, since recursion grows the vector and would leave a reference
    // dangling.
    sections_.push_back({});
    std::string body;
    for (const WriteEntry& entry : table.entries) {
      if (std::holds_alternative<std::monostate>(entry.value.data)) continue;
      // Tables wait for the second loop: a key line written after a child's header would belong to
      // that child.
      if (is_table(entry.value) || is_array_of_tables(entry.value)) continue;
      body += key_text(entry.key) + " = " + render_inline(entry.value, mode_) + "\n";
    }
    for (const WriteEntry& entry : table.entries) {
      const std::string child =
          path.empty() ? key_text(entry.key) : path + "." + key_text(entry.key);
      if (const auto* sub = std::get_if<WriteTable>(&entry.value.data)) {
        visit(*sub, child, false);
      } else if (is_array_of_tables(entry.value)) {
        for (const WriteNode& item : std::get<std::vector<WriteNode>>(entry.value.data)) {
          visit(std::get<WriteTable>(item.data), child, true);
        }
      }
    }
    const bool placed_below = sections_.size() > index + 1;
    Section& section = sections_[index];
    if (path.empty()) {
      section.shown = !body.empty();
    } else {
      section.header = element ? "[[" + path + "]]\n" : "[" + path + "]\n";
      // A table holding only subtables needs no header, as [a.b] already implies a. An empty table
      // keeps its header or it would be lost, and an array element does too, because each [[...]]
      // adds one element.
      section.shown = element || !body.empty() || !placed_below;
    }
    section.body = std::move(body);
  }

  std::string text() const {
    std::string out;
    for (const Section& section : sections_) {
      if (!section.shown) continue;
      if (!out.empty()) out += '\n';
      out += section.header;
      out += section.body;
    }
    return out;
  }

 private:
  Mode mode_;
  std::vector<Section> sections_;
};

}  // namespace

std::string write_tree_document(const WriteTable& root, Mode mode) {
  DocumentBuilder builder(mode);
  builder.visit(root, "", false);
  return builder.text();
}

}  // namespace vell::toml
