#pragma once
// Writing described records as TOML documents.

#include <string>

#include "toml/inline.hpp"
#include "toml/record.hpp"
#include "toml/write_node.hpp"

namespace vell::toml {

/// A table tree as a document: tables depth first in entry order, one empty line
/// between shown tables, nothing for an empty document.
std::string write_tree_document(const WriteTable& root, Mode mode);

/// A record as a TOML document; the record is the root table.
template <Described T>
std::string write_document(const T& record, Mode mode = Mode::kPretty) {
  WriteNode node = record_to_node(describe(Tag<T>{}), &record, Target::kToml);
  return write_tree_document(std::get<WriteTable>(node.data), mode);
}

}  // namespace vell::toml
