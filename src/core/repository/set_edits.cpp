// The edits a loaded set makes to its own item files: appending an activity, rewriting stale
// content hashes and stamping a baseline.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/repository/edit_toml_file.hpp"
#include "core/repository/requirement_set.hpp"
#include "util/date.hpp"
#include "util/parallel_for.hpp"

namespace vell::repository {
namespace {

toml::FreeValue bare_date(const util::Date& date) {
  toml::DateTime value;
  value.kind = toml::DateTimeKind::kLocalDate;
  value.date = {date.year, date.month, date.day};
  return toml::FreeValue(value);
}

}  // namespace

template <class State>
model::Result<std::filesystem::path> RequirementSet<State>::append_activity(
    const model::RequirementId& id,
    const model::VerificationActivity& activity) const requires std::same_as<State, Unvalidated> {
  const auto found = requirement_paths.find(id);
  if (found == requirement_paths.end()) {
    return util::unexpected(model::VellError(model::errors::RequirementNotFound{id}));
  }
  const std::filesystem::path path(found->second);
  // Only the id and the name go into the file; the rest of an activity is filled in by hand.
  const toml::KeyValues entries = {{"id", toml::FreeValue(activity.id)},
                                   {"name", toml::FreeValue(activity.name)}};
  auto edited = edit_toml_file(path, [&entries](toml::EditDocument& document) {
    if (document.get("verification") == nullptr) {
      if (auto made = document.ensure_table({"verification"}); !made) return made;
    }
    return document.append_array_table({"verification", "activities"}, entries);
  });
  if (!edited) return util::unexpected(std::move(edited).error());
  return path;
}

template <class State>
std::vector<StaleHash> RequirementSet<State>::stale_hashes(
    bool include_missing) const requires std::same_as<State, Unvalidated> {
  // Hashing is independent per item, so it runs on the pool, and so do comparing the fresh
  // hash with the stored one and making the entry of a stale item; the list keeps the map
  // order. Only the entries of stale items wait beside the set, so a large set does not hold
  // a second record of every item.
  struct Entry {
    model::EntityRef (*subject)(const void* id);
    const void* id;
    const std::string* path;
  };
  std::vector<const model::Requirement*> requirement_items;
  requirement_items.reserve(requirements.size());
  std::vector<const model::Need*> need_items;
  need_items.reserve(needs.size());
  std::vector<Entry> entries;
  entries.reserve(requirements.size() + needs.size());
  // An item and its path sit at the same place of their two maps, which hold the same keys, so
  // walking both side by side finds each path without a lookup.
  const auto gather = [&](const auto& items, const auto& paths, auto& pointers) {
    using Id = typename std::decay_t<decltype(items)>::key_type;
    auto path = paths.begin();
    for (const auto& [id, item] : items) {
      if (path == paths.end() || path->first != id) path = paths.find(id);
      pointers.push_back(&item);
      entries.push_back(
          {[](const void* raw) { return model::EntityRef(*static_cast<const Id*>(raw)); }, &id,
           &path->second});
      ++path;
    }
  };
  gather(requirements, requirement_paths, requirement_items);
  gather(needs, need_paths, need_items);
  const std::size_t count = entries.size();
  // Only the fresh hash of a stale item is kept (a word each otherwise), so that the list is
  // made once, in place, not beside a second list of optional entries.
  std::vector<toml::CompactText> fresh(count);
  util::parallel_for(count, util::thread_count_for(count, 256), [&](std::size_t i) {
    const auto check = [&](const auto& item) {
      std::string hash = item.compute_content_hash();
      if (item.content_hash ? *item.content_hash != hash : include_missing) fresh[i] = hash;
    };
    if (i < requirement_items.size()) {
      check(*requirement_items[i]);
    } else {
      check(*need_items[i - requirement_items.size()]);
    }
  });

  std::size_t stale_count = 0;
  for (const auto& hash : fresh) stale_count += !hash.empty();
  std::vector<StaleHash> stale;
  stale.reserve(stale_count);
  for (std::size_t i = 0; i < count; ++i) {
    if (fresh[i].empty()) continue;
    const Entry& entry = entries[i];
    stale.push_back(StaleHash{entry.subject(entry.id), *entry.path, std::move(fresh[i])});
  }
  return stale;
}

template <class State>
model::Result<std::vector<StaleHash>> RequirementSet<State>::rehash(
    bool include_missing) requires std::same_as<State, Unvalidated> {
  std::vector<StaleHash> stale = stale_hashes(include_missing);
  std::vector<std::pair<std::filesystem::path, DocumentEdit>> edits;
  edits.reserve(stale.size());
  for (const StaleHash& entry : stale)
    edits.emplace_back(entry.path, content_hash_edit(entry.hash));
  if (auto written = edit_toml_files(edits); !written) {
    return util::unexpected(std::move(written).error());
  }
  for (const StaleHash& entry : stale) {
    const auto& variant = entry.entity.variant();
    if (const auto* requirement_id = std::get_if<model::RequirementId>(&variant)) {
      requirements.at(*requirement_id).content_hash = entry.hash;
    } else if (const auto* need_id = std::get_if<model::NeedId>(&variant)) {
      needs.at(*need_id).content_hash = entry.hash;
    }
  }
  return stale;
}

template <class State>
model::Result<std::vector<std::filesystem::path>> RequirementSet<State>::stamp_baseline(
    std::string_view approver, const util::Date& date) requires std::same_as<State, Unvalidated> {
  const toml::FreeValue date_value = bare_date(date);
  const toml::FreeValue approver_value{std::string(approver)};
  const DocumentEdit stamp = [&](toml::EditDocument& document) {
    if (auto made = document.ensure_table({"approval"}); !made) return made;
    if (auto set = document.set_in({"approval"}, "baselined_at", date_value); !set) return set;
    return document.set_in({"approval"}, "baselined_by", approver_value);
  };
  std::vector<std::pair<std::filesystem::path, DocumentEdit>> edits;
  edits.reserve(requirements.size());
  for (const auto& [id, requirement] : requirements) {
    edits.emplace_back(requirement_paths.at(id), stamp);
  }
  auto changed = edit_toml_files(edits);
  if (!changed) return util::unexpected(std::move(changed).error());
  for (auto& [id, requirement] : requirements) {
    if (!requirement.approval) requirement.approval.emplace();
    requirement.approval->baselined_at = date;
    requirement.approval->baselined_by = std::string(approver);
  }
  return changed;
}

template model::Result<std::filesystem::path> RequirementSet<Unvalidated>::append_activity(
    const model::RequirementId&, const model::VerificationActivity&) const;
template std::vector<StaleHash> RequirementSet<Unvalidated>::stale_hashes(bool) const;
template model::Result<std::vector<StaleHash>> RequirementSet<Unvalidated>::rehash(bool);
template model::Result<std::vector<std::filesystem::path>>
RequirementSet<Unvalidated>::stamp_baseline(std::string_view, const util::Date&);

}  // namespace vell::repository
