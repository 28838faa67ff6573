#include "core/validation/resolve_lines.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "toml/editor.hpp"
#include "util/read_file.hpp"

namespace vell::validation {
namespace {

// The format-preserving parse keeps where each key was written; the record parse does not.
std::optional<toml::EditDocument> parse_file(const std::filesystem::path& path) {
  auto text = util::read_text_file(path);
  if (!text) return std::nullopt;
  auto document = toml::EditDocument::parse(std::move(*text));
  if (!document) return std::nullopt;
  return std::move(*document);
}

}  // namespace

void resolve_lines(std::vector<model::Diagnostic>& diagnostics) {
  std::unordered_map<std::string, std::optional<toml::EditDocument>> documents;
  for (model::Diagnostic& diagnostic : diagnostics) {
    const auto& location = diagnostic.location();
    if (!diagnostic.field() || !location || location->line) continue;
    auto cached = documents.find(location->path.native());
    if (cached == documents.end()) {
      cached = documents.emplace(location->path.native(), parse_file(location->path)).first;
    }
    if (!cached->second) continue;
    const toml::EditDocument& document = *cached->second;
    const std::optional<toml::Span> key = document.key_span(*diagnostic.field());
    if (!key) continue;
    const model::LineCol at = model::diagnostic::line_col(document.text(), key->begin);
    diagnostic.at(std::filesystem::path(location->path), at.line, at.column);
  }
}

}  // namespace vell::validation
