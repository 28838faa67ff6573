/*
 * Builds a kind's schema by running a fresh generator over its root record and adding the
 * document-level keywords.
 */
#include "core/schema/json_schema.hpp"

#include <utility>

#include "core/schema/file_kinds.hpp"
#include "core/schema/generator.hpp"

namespace vell::schema {

std::optional<util::JsonValue> json_schema(std::string_view kind) {
  const FileKind* found = find_file_kind(kind);
  if (found == nullptr) return std::nullopt;
  const toml::RecordInfo& root = found->root();

  Generator generator;
  util::JsonValue document = generator.record_schema(root);
  if (!document.as_object().contains("title")) document.set("title", root.name());
  document.set("$schema", kMetaSchema);
  // Read after record_schema has run, because that walk is what fills the definitions.
  if (!generator.definitions().empty()) document.set("$defs", generator.definitions());
  return document;
}

}  // namespace vell::schema
