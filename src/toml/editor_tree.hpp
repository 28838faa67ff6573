#pragma once
// Walking the parsed tree for the editor: finding a table by its key path and
// the places in the text where a table's key lines and sections end.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toml/error.hpp"
#include "toml/span.hpp"
#include "toml/value.hpp"
#include "util/expected.hpp"

namespace vell::toml {

/// Where a key path leads.
struct EditorTarget {
  const Table* table = nullptr;  // the table at the path; nullptr when a key is missing
  std::size_t found = 0;         // how many leading keys exist
  // How many leading keys name the nearest table that is not made by dotted keys: a new
  // key of a dotted table is written there, prefixed by the remaining keys.
  std::size_t section_depth = 0;
  const Table* section = nullptr;
};

/// Follows `path` from the root; an array of tables stands for its last element. A key
/// that holds something other than a table is an error at that value.
util::Expected<EditorTarget, Error> editor_resolve(const Document& document, std::string_view text,
                                                   const std::vector<std::string>& path);

/// The line span of the table's key line that ends last (dotted sub-tables included,
/// sections made by headers excluded), or nothing when it has none.
std::optional<Span> editor_last_key_line(const Table& table);

/// The table whose section ends last among the table itself and every table below it
/// (the sub-tables that belong to it).
const Table& editor_last_section(const Table& table);

/// Keys joined by "." as written in key lines and headers.
std::string editor_join_keys(const std::vector<std::string>& keys, std::size_t from,
                             std::size_t to);

/// Path text for messages, keys joined by ".".
std::string editor_path_text(const std::vector<std::string>& keys, std::size_t count);

/// True when the value is a table or an array of tables made by headers, which no key
/// line can replace.
bool editor_is_section(const Value& value);

}  // namespace vell::toml
