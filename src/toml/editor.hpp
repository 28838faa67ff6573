#pragma once
// The format-preserving editor: a document is its source text plus the tree
// parsed from it. Every edit computes the bytes to insert or replace from the
// tree's spans, splices them into the text and parses the result again, so an
// unchanged document renders back byte for byte and an edit touches only the
// bytes it must. Comments, key order, spacing and line endings elsewhere stay.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toml/error.hpp"
#include "toml/free_value.hpp"
#include "toml/span.hpp"
#include "toml/value.hpp"
#include "util/expected.hpp"

namespace vell::toml {

/// Keys from the document root to a table, outermost first; empty for the root.
using KeyPath = std::vector<std::string>;

/// Keys and values of a new table, in the order they are written.
using KeyValues = std::vector<std::pair<std::string, FreeValue>>;

/// An editable TOML document.
class EditDocument {
 public:
  /// Parses `text` losslessly; a text that does not parse is an error.
  static util::Expected<EditDocument, Error> parse(std::string text);

  /// The document's text: the parsed text with every edit applied.
  const std::string& text() const { return text_; }
  /// The tree parsed from text().
  const Document& tree() const { return tree_; }

  /// The top-level value under `key`, or nullptr.
  const Value* get(std::string_view key) const;
  /// The table at `path`, or nullptr; an array of tables stands for its last element.
  const Table* find_table(const KeyPath& path) const;
  /// The array of tables at `path`, or nullptr when absent; an error when the key holds
  /// something else. An empty array of tables has no text, so it comes into being with
  /// its first append_array_table.
  util::Expected<const Array*, Error> find_array_of_tables(const KeyPath& path) const;

  /// Sets a top-level key: an existing key keeps its place and only its value changes; a new
  /// key goes after the last top-level key line, before the first table header.
  util::Expected<void, Error> set(std::string_view key, const FreeValue& value);
  /// Sets `key` in the existing table at `path` (standard, inline or dotted): an existing
  /// key gets the new value in place, a new one follows the table's last key. A table
  /// named only inside longer headers gets its own header at the end of the document.
  util::Expected<void, Error> set_in(const KeyPath& path, std::string_view key,
                                     const FreeValue& value);
  /// Makes sure a table exists at `path`; a missing one is added as a `[header]` at the end
  /// of the document, after one blank line.
  util::Expected<void, Error> ensure_table(const KeyPath& path);
  /// Appends a `[[path]]` element holding `entries`: directly after the last element and
  /// its sub-tables, or after the parent table's own section when the array is new, or at
  /// the end of the document when the parent has no section.
  util::Expected<void, Error> append_array_table(const KeyPath& path, const KeyValues& entries);

  /// The span of the deepest key along a dotted path ("trace.parents") that exists,
  /// descending through tables and inline tables; nothing when the first key is absent.
  std::optional<Span> key_span(std::string_view dotted_path) const;

 private:
  EditDocument(std::string text, Document tree) : text_(std::move(text)), tree_(std::move(tree)) {}

  util::Expected<void, Error> splice(Span replaced, std::string_view inserted);
  util::Expected<void, Error> insert_lines(std::size_t at, const std::vector<std::string>& lines,
                                           bool blank_before, bool blank_after);

  std::string text_;
  Document tree_;
};

}  // namespace vell::toml
