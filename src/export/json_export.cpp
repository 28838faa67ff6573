#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"
#include "export/export_parts.hpp"
#include "export/exporter.hpp"
#include "util/json_writer.hpp"

namespace vell::exports {
namespace {

// The members of `entries[begin, end)` as they stand inside the document's object of that
// kind: each on its own line at the object's depth, after a comma unless it is the first of
// the object. The writer lays them out as the members of an object one level deep, and the
// braces it puts around them are left off.
template <class Entry>
std::optional<std::string> write_members(std::string& out, const std::vector<Entry>& entries,
                                         std::size_t begin, std::size_t end) {
  util::JsonWriter writer(util::JsonStyle::kPretty, 1);
  writer.begin_object();
  for (std::size_t at = begin; at < end; ++at) {
    writer.key(entries[at]->first.str());
    model::write_json(writer, entries[at]->second);
  }
  writer.end_object();
  auto text = writer.finish();
  if (!text) return std::move(text).error();
  constexpr std::string_view kClose = "\n  }";
  if (begin > 0) out += ',';
  out.append(*text, 1, text->size() - 1 - kClose.size());
  return std::nullopt;
}

// `"key": {` and the members in parts, then the closing brace; `{}` when there are none.
template <class Entry>
void add_members(ExportParts& parts, std::string_view key, const std::vector<Entry>& entries,
                 bool last) {
  std::string head = "\n  ";
  util::append_json_string(head, key);
  head += ": {";
  if (entries.empty()) {
    parts.add_text(head + (last ? "}" : "},"));
    return;
  }
  parts.add_text(std::move(head));
  for (std::size_t begin = 0; begin < entries.size(); begin += kItemsPerPart) {
    const std::size_t end = std::min(entries.size(), begin + kItemsPerPart);
    parts.add([&entries, begin, end](std::string& out) {
      return write_members(out, entries, begin, end);
    });
  }
  parts.add_text(last ? "\n  }" : "\n  },");
}

}  // namespace

util::Expected<void, ExportError> render_json(const repository::RequirementSetData& set,
                                              const util::TextSink& write, std::size_t threads) {
  const auto requirements = entries_of(set.requirements);
  const auto stakeholders = entries_of(set.stakeholders);
  const auto needs = entries_of(set.needs);
  ExportParts parts;
  parts.add_text("{\n  \"schema_version\": 1,");
  add_members(parts, "requirements", requirements, false);
  add_members(parts, "stakeholders", stakeholders, false);
  add_members(parts, "needs", needs, true);
  parts.add_text("\n}");
  return parts.render(requirements.size() + stakeholders.size() + needs.size(), write, threads);
}

}  // namespace vell::exports
