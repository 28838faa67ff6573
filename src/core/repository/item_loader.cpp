#include "core/repository/item_loader.hpp"

#include <string_view>
#include <utility>

#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"
#include "toml/parser.hpp"
#include "toml/reader.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"

namespace vell::repository {
namespace {

// The three codes are rows of the rule table, so making them cannot fail.
model::Diagnostic load_diagnostic(std::string_view code, std::string message) {
  return *model::Diagnostic::make(code, std::move(message));
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(kSpace);
  return std::string(text.substr(begin, end - begin + 1));
}

// A file that does not parse or read as its record: VL100 at the error's line and column.
model::Diagnostic unreadable_item(const toml::Error& error, std::string_view text,
                                  const std::filesystem::path& path) {
  model::Diagnostic diagnostic = load_diagnostic("VL100", trimmed(error.message));
  if (error.span) {
    const auto at = model::diagnostic::line_col(text, error.span->begin);
    diagnostic.at(path, at.line, at.column);
  } else {
    diagnostic.file(path);
  }
  return diagnostic;
}

// What every item kind needs from its map entries.
template <class Id, class Item>
struct Slots {
  std::map<Id, Item>& items;
  std::map<Id, std::filesystem::path>& paths;
};

template <class Id, class Item>
void load_one(std::filesystem::path&& path, Slots<Id, Item> slots, RequirementSetData& set,
              ClaimedIds& claimed) {
  auto text = util::read_text_file(path);
  if (!text) {
    set.diagnostics.push_back(
        load_diagnostic("VL100", "cannot read file: " + text.error().message).file(path));
    return;
  }
  // One parse serves both the record and, when the record fails, the id of the failed file.
  auto document = toml::parse(*text);
  if (!document) {
    set.diagnostics.push_back(unreadable_item(document.error(), *text, path));
    return;
  }
  auto record = toml::read_record<Item>(document->root, *text);
  if (!record) {
    if (const toml::Value* id = document->table().find("id")) {
      if (const toml::String* id_text = id->as_string()) set.unparsed_ids.insert(id_text->text);
    }
    set.diagnostics.push_back(unreadable_item(record.error(), *text, path));
    return;
  }

  Id id = record->id;
  const model::EntityRef subject(id);
  if (const auto earlier = claimed.find(std::string_view(id.str())); earlier != claimed.end()) {
    set.diagnostics.push_back(load_diagnostic("VL101", "ID `" + id.str() +
                                                           "` is already defined in " +
                                                           util::path_display(*earlier->second))
                                  .file(path)
                                  .subject(subject)
                                  .field("id"));
    return;
  }
  if (path.stem().native() != id.str()) {
    set.diagnostics.push_back(
        load_diagnostic("VL102", "file name does not match ID; expected `" + id.str() + ".toml`")
            .file(path)
            .subject(subject)
            .field("id"));
  }
  const auto placed_path = slots.paths.emplace(id, std::move(path)).first;
  const auto placed_item = slots.items.emplace(std::move(id), std::move(*record)).first;
  claimed.emplace(placed_item->first.str(), &placed_path->second);
}

}  // namespace

void load_requirement_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed) {
  for (auto& path : files) {
    load_one(std::move(path), Slots{set.requirements, set.requirement_paths}, set, claimed);
  }
}

void load_need_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                     ClaimedIds& claimed) {
  for (auto& path : files)
    load_one(std::move(path), Slots{set.needs, set.need_paths}, set, claimed);
}

void load_stakeholder_files(std::vector<std::filesystem::path> files, RequirementSetData& set,
                            ClaimedIds& claimed) {
  for (auto& path : files) {
    load_one(std::move(path), Slots{set.stakeholders, set.stakeholder_paths}, set, claimed);
  }
}

}  // namespace vell::repository
