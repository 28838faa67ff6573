/*
 * Answers the editor's questions about the parsed tree: which table a key path reaches, which
 * section holds its text, and where its last key or sub-table ends. editor_resolve walks down from
 * the root, while the two recursive helpers carry a running best through nested tables. The
 * returned pointers and references point into the tree passed in, so they must not be used after
 * an edit replaces it.
 */
#include "toml/editor_tree.hpp"

#include "toml/inline.hpp"

namespace vell::toml {
namespace {

bool is_header_made(const Table& table) {
  return table.kind == TableKind::kHeader || table.kind == TableKind::kArrayElement ||
         table.kind == TableKind::kImplicit;
}

// Keys under other headers are skipped, but dotted tables are entered because their keys sit among
// this table's lines. Comparing line ends makes the result independent of entry order: for a.x, b,
// a.y on successive lines, a.y wins although it is nested under a.
void last_key_line(const Table& table, std::optional<Span>& best) {
  for (const Entry& entry : table.entries) {
    if (editor_is_section(entry.value)) continue;
    if (!best || entry.line_span.end > best->end) best = entry.line_span;
    const Table* dotted = entry.value.as_table();
    if (dotted && dotted->kind == TableKind::kDotted) last_key_line(*dotted, best);
  }
}

// Implicit and dotted tables are never chosen, yet they are searched because tables with headers
// can hang below them. `best` must already point to a table, since its end is compared at once.
void last_section(const Table& table, const Table*& best) {
  if ((table.kind == TableKind::kHeader || table.kind == TableKind::kArrayElement) &&
      table.body.end >= best->body.end) {
    best = &table;
  }
  for (const Entry& entry : table.entries) {
    if (const Table* child = entry.value.as_table()) {
      if (child->kind != TableKind::kInline) last_section(*child, best);
    } else if (const Array* array = entry.value.as_array()) {
      if (array->kind != ArrayKind::kTables) continue;
      for (const Value& element : array->items) {
        if (const Table* child_table = element.as_table()) last_section(*child_table, best);
      }
    }
  }
}

}  // namespace

bool editor_is_section(const Value& value) {
  if (const Table* table = value.as_table()) return is_header_made(*table);
  if (const Array* array = value.as_array()) return array->kind == ArrayKind::kTables;
  return false;
}

util::Expected<EditorTarget, Error> editor_resolve(const Document& document, std::string_view text,
                                                   const std::vector<std::string>& path) {
  EditorTarget target;
  target.table = &document.table();
  target.section = target.table;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const Entry* entry = target.table->find_entry(path[i]);
    // A missing key is not an error: `table` becomes null, while `found` and `section` still
    // describe the deepest table reached. set_in names the first missing key from `found` + 1.
    if (!entry) {
      target.table = nullptr;
      return target;
    }
    const Table* next = entry->value.as_table();
    if (const Array* array = entry->value.as_array();
        array && array->kind == ArrayKind::kTables && !array->items.empty()) {
      next = array->items.back().as_table();
    }
    // An empty array of tables also ends up here, having no last element to stand for it.
    if (!next) {
      return util::unexpected(Error::at("`" + editor_path_text(path, i + 1) + "` is not a table",
                                        entry->value.span, text));
    }
    target.table = next;
    target.found = i + 1;
    // Dotted tables leave the section unchanged. If a has a header and b and c are dotted, path
    // a.b.c gives section a and depth 1, so set_in writes the key as b.c.key.
    if (next->kind != TableKind::kDotted) {
      target.section_depth = i + 1;
      target.section = next;
    }
  }
  return target;
}

std::optional<Span> editor_last_key_line(const Table& table) {
  std::optional<Span> best;
  last_key_line(table, best);
  return best;
}

const Table& editor_last_section(const Table& table) {
  const Table* best = &table;
  last_section(table, best);
  return *best;
}

// Keys go through key_text because the result is written into the document, unlike
// editor_path_text, which joins them raw for messages. When `from` equals `to` the result is
// empty, which set_in uses to omit the dot.
std::string editor_join_keys(const std::vector<std::string>& keys, std::size_t from,
                             std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (i != from) text += ".";
    text += key_text(keys[i]);
  }
  return text;
}

std::string editor_path_text(const std::vector<std::string>& keys, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ".";
    text += keys[i];
  }
  return text;
}

}  // namespace vell::toml
