#include "toml/editor.hpp"

#include <algorithm>

#include "toml/editor_layout.hpp"
#include "toml/editor_tree.hpp"
#include "toml/inline.hpp"
#include "toml/parser.hpp"

namespace vell::toml {
namespace {

// The spaces and tabs that open the line starting at `begin`.
std::string indent_at(std::string_view text, std::size_t begin) {
  std::size_t end = begin;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  return std::string(text.substr(begin, end - begin));
}

std::string key_line(std::string_view key, const FreeValue& value) {
  return std::string(key) + " = " + render_inline(value);
}

}  // namespace

util::Expected<EditDocument, Error> EditDocument::parse(std::string text) {
  auto tree = toml::parse(text);
  if (!tree) return util::unexpected(std::move(tree).error());
  return EditDocument(std::move(text), std::move(*tree));
}

const Value* EditDocument::get(std::string_view key) const { return tree_.table().find(key); }

const Table* EditDocument::find_table(const KeyPath& path) const {
  auto target = editor_resolve(tree_, text_, path);
  return target ? target->table : nullptr;
}

util::Expected<const Array*, Error> EditDocument::find_array_of_tables(const KeyPath& path) const {
  if (path.empty()) return util::unexpected(Error::at("the document root is not an array"));
  const KeyPath parent(path.begin(), path.end() - 1);
  auto target = editor_resolve(tree_, text_, parent);
  if (!target) return util::unexpected(std::move(target).error());
  if (!target->table) return static_cast<const Array*>(nullptr);
  const Value* value = target->table->find(path.back());
  if (!value) return static_cast<const Array*>(nullptr);
  const Array* array = value->as_array();
  if (!array || array->kind != ArrayKind::kTables) {
    return util::unexpected(
        Error::at("`" + editor_path_text(path, path.size()) + "` is not an array of tables",
                  value->span, text_));
  }
  return array;
}

util::Expected<void, Error> EditDocument::set(std::string_view key, const FreeValue& value) {
  return set_in({}, key, value);
}

util::Expected<void, Error> EditDocument::set_in(const KeyPath& path, std::string_view key,
                                                 const FreeValue& value) {
  auto target = editor_resolve(tree_, text_, path);
  if (!target) return util::unexpected(std::move(target).error());
  if (!target->table) {
    return util::unexpected(
        Error::at("no table `" + editor_path_text(path, target->found + 1) + "`"));
  }
  const Table& table = *target->table;
  const std::string rendered = render_inline(value);

  if (const Entry* entry = table.find_entry(key)) {
    if (editor_is_section(entry->value) ||
        (entry->value.is_table() && entry->value.as_table()->kind == TableKind::kDotted)) {
      KeyPath full = path;
      full.emplace_back(key);
      return util::unexpected(Error::at(
          "`" + editor_path_text(full, full.size()) + "` is a table and cannot take a value",
          entry->key_span, text_));
    }
    if (text_.compare(entry->value.span.begin, entry->value.span.size(), rendered) == 0) {
      return {};
    }
    return splice(entry->value.span, rendered);
  }

  if (table.kind == TableKind::kImplicit) {
    // Only named inside longer headers so far: its own header, which TOML
    // still allows, gives the key a place, at the end like any new table.
    return insert_lines(
        text_.size(),
        {"[" + editor_join_keys(path, 0, path.size()) + "]", key_line(key_text(key), value)}, true,
        false);
  }
  // A dotted table has no lines of its own: its keys are written in the
  // enclosing section, behind the keys that lead from there to it.
  std::string written = editor_join_keys(path, target->section_depth, path.size());
  if (!written.empty()) written += ".";
  written += key_text(key);
  const Table& section = *target->section;
  const std::optional<Span> last = editor_last_key_line(table);

  if (section.kind == TableKind::kInline) {
    if (last) return splice(Span{last->end, last->end}, ", " + key_line(written, value));
    return splice(section.body, " " + key_line(written, value) + " ");
  }
  if (last) {
    return insert_lines(last->end, {indent_at(text_, last->begin) + key_line(written, value)},
                        false, false);
  }
  if (section.kind != TableKind::kRoot) {
    // Comments under the header describe the table, so its first key follows
    // them; comments and blank lines above the next header stay with it.
    const std::size_t at =
        editor_before_header_notes(text_, section.body.end, section.body.begin, tree_.comments);
    return insert_lines(at, {key_line(written, value)}, false, false);
  }
  // A root without keys: the new key opens the document, above any comments
  // that belong to the first header, and stays apart from what follows.
  const std::size_t header =
      section.body.end >= text_.size() ? text_.size() : editor_line_begin(text_, section.body.end);
  const std::size_t start = editor_content_start(text_);
  const std::size_t at =
      editor_before_header_notes(text_, std::max(header, start), start, tree_.comments);
  return insert_lines(at, {key_line(written, value)}, false, at < text_.size());
}

util::Expected<void, Error> EditDocument::ensure_table(const KeyPath& path) {
  if (path.empty()) return {};
  auto target = editor_resolve(tree_, text_, path);
  if (!target) return util::unexpected(std::move(target).error());
  if (target->table) return {};
  if (target->section->kind == TableKind::kInline) {
    return util::unexpected(Error::at("cannot add table `" + editor_path_text(path, path.size()) +
                                      "` inside an inline table"));
  }
  return insert_lines(text_.size(), {"[" + editor_join_keys(path, 0, path.size()) + "]"}, true,
                      false);
}

util::Expected<void, Error> EditDocument::append_array_table(const KeyPath& path,
                                                             const KeyValues& entries) {
  auto array = find_array_of_tables(path);
  if (!array) return util::unexpected(std::move(array).error());
  const KeyPath parent_path(path.begin(), path.end() - 1);
  auto parent = editor_resolve(tree_, text_, parent_path);
  if (!parent) return util::unexpected(std::move(parent).error());
  if (parent->table &&
      (parent->table->kind == TableKind::kInline || parent->section->kind == TableKind::kInline)) {
    return util::unexpected(Error::at("cannot add an array of tables to inline table `" +
                                      editor_path_text(path, path.size() - 1) + "`"));
  }

  std::vector<std::string> lines;
  lines.push_back("[[" + editor_join_keys(path, 0, path.size()) + "]]");
  for (const auto& [key, value] : entries) lines.push_back(key_line(key_text(key), value));

  // The anchor is the section the new element follows: the last element with
  // every sub-table that belongs to it, or else the parent's own section.
  const Table* anchor = nullptr;
  if (*array && !(*array)->items.empty()) {
    if (const Table* element = (*array)->items.back().as_table()) {
      anchor = &editor_last_section(*element);
    }
  } else if (parent->table && (parent->table->kind == TableKind::kHeader ||
                               parent->table->kind == TableKind::kArrayElement)) {
    anchor = parent->table;
  }
  if (!anchor) return insert_lines(text_.size(), lines, true, false);

  std::size_t floor = anchor->body.begin;
  if (auto last = editor_last_key_line(*anchor)) floor = std::max(floor, last->end);
  const std::size_t at = editor_before_header_notes(text_, anchor->body.end, floor, tree_.comments);
  return insert_lines(at, lines, true, at < text_.size());
}

std::optional<Span> EditDocument::key_span(std::string_view dotted_path) const {
  return deepest_key_span(tree_.table(), dotted_path);
}

util::Expected<void, Error> EditDocument::insert_lines(std::size_t at,
                                                       const std::vector<std::string>& lines,
                                                       bool blank_before, bool blank_after) {
  const std::string_view eol = editor_line_ending(text_);
  // A file without a final line break keeps that shape: the break goes before
  // the new lines instead of after them.
  const std::size_t start = editor_content_start(text_);
  at = std::max(at, start);
  const bool open_end =
      at >= text_.size() && text_.size() > start && editor_lacks_final_newline(text_);
  std::string inserted;
  if (open_end) inserted += eol;
  if (blank_before && at > start) {
    const std::size_t previous =
        open_end ? editor_line_begin(text_, text_.size()) : editor_line_begin(text_, at - 1);
    if (!editor_line_is_blank(text_, previous)) inserted += eol;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    inserted += lines[i];
    if (i + 1 < lines.size() || !open_end) inserted += eol;
  }
  if (blank_after && !editor_line_is_blank(text_, at)) inserted += eol;
  return splice(Span{at, at}, inserted);
}

util::Expected<void, Error> EditDocument::splice(Span replaced, std::string_view inserted) {
  std::string edited = text_;
  edited.replace(replaced.begin, replaced.size(), inserted);
  auto tree = toml::parse(edited);
  if (!tree) {
    // Reaching here means the edit itself is at fault; the document keeps its text.
    Error error = std::move(tree).error();
    error.message = "edit would make the document invalid: " + error.message;
    return util::unexpected(std::move(error));
  }
  text_ = std::move(edited);
  tree_ = std::move(*tree);
  return {};
}

}  // namespace vell::toml
