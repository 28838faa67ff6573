#pragma once
// How item files read out of a git tree become records. The tree reader knows no record
// type: the caller hands it the reader of the kind it wants, so item kinds defined above
// this module can be read too.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/need.hpp"
#include "core/model/requirement.hpp"
#include "core/model/stakeholder.hpp"

namespace vell::git {

/// Reads one item file's text; nothing when it does not parse (the file is then skipped).
template <class Item>
using ItemReader = std::function<std::optional<Item>(std::string_view text)>;

/// The requirement file reader that loading uses, with its error dropped.
std::optional<model::Requirement> read_requirement_item(std::string_view text);

/// The need file reader that loading uses, with its error dropped.
std::optional<model::Need> read_need_item(std::string_view text);

/// The stakeholder file reader that loading uses, with its error dropped.
std::optional<model::Stakeholder> read_stakeholder_item(std::string_view text);

/// Items keyed by identifier, and the identifiers that more than one file held.
template <class Id, class Item>
struct ItemsById {
  std::map<Id, Item> items;
  std::vector<Id> duplicates;  // in the order the repeats were met; one entry per repeat
};

/// Keys a list by `id_of(item)`; of two items with one identifier the later one wins.
template <class Id, class Item, class IdOf>
ItemsById<Id, Item> index_by_id(std::vector<Item> list, IdOf id_of) {
  ItemsById<Id, Item> result;
  for (auto& item : list) {
    Id id = id_of(item);
    auto [it, inserted] = result.items.try_emplace(id, std::move(item));
    if (!inserted) {
      it->second = std::move(item);
      result.duplicates.push_back(std::move(id));
    }
  }
  return result;
}

/// Where each item kind lives in the working tree.
struct ItemDirectories {
  std::filesystem::path requirements;
  std::filesystem::path needs;
  std::filesystem::path stakeholders;
};

/// Every item of a revision, by kind, with the identifiers held by more than one file.
struct ItemsAtRevision {
  ItemsById<model::RequirementId, model::Requirement> requirements;
  ItemsById<model::NeedId, model::Need> needs;
  ItemsById<model::StakeholderId, model::Stakeholder> stakeholders;
};

}  // namespace vell::git
