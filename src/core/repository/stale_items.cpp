#include "core/repository/stale_items.hpp"

#include <type_traits>
#include <utility>

#include "util/parallel_for.hpp"

namespace vell::repository {

std::vector<StaleItem> stale_items(const RequirementSetData& set, bool include_missing) {
  // Hashing is independent per item, so it runs on the pool, and so do comparing the fresh
  // hash with the stored one; the list keeps the map order. Only the entries of stale items
  // wait beside the set, so a large set does not hold a second record of every item.
  struct Entry {
    model::EntityRef (*subject)(const void* id);
    const void* id;
    const std::string* path;
  };
  std::vector<const model::Requirement*> requirement_items;
  requirement_items.reserve(set.requirements.size());
  std::vector<const model::Need*> need_items;
  need_items.reserve(set.needs.size());
  std::vector<Entry> entries;
  entries.reserve(set.requirements.size() + set.needs.size());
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
  gather(set.requirements, set.requirement_paths, requirement_items);
  gather(set.needs, set.need_paths, need_items);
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
  std::vector<StaleItem> stale;
  stale.reserve(stale_count);
  for (std::size_t i = 0; i < count; ++i) {
    if (fresh[i].empty()) continue;
    const Entry& entry = entries[i];
    stale.push_back(StaleItem{entry.subject, entry.id, entry.path, std::move(fresh[i])});
  }
  return stale;
}

}  // namespace vell::repository
