#include "core/repository/stale_items.hpp"

#include <type_traits>
#include <utility>

#include "util/parallel_for.hpp"

namespace vell::repository {

std::vector<StaleItem> stale_items(const RequirementSetData& set, bool include_missing,
                                   bool with_hashes) {
  // Hashing is independent per item, so it runs on the pool, and so does comparing the fresh
  // hash with the stored one. The list is made for every item, in map order, and the current
  // ones are then dropped from it in place, so no second list of every item is made.
  std::vector<const model::Requirement*> requirement_items;
  requirement_items.reserve(set.requirements.size());
  std::vector<const model::Need*> need_items;
  need_items.reserve(set.needs.size());
  std::vector<StaleItem> stale;
  stale.reserve(set.requirements.size() + set.needs.size());
  // An item and its path sit at the same place of their two maps, which hold the same keys, so
  // walking both side by side finds each path without a lookup.
  const auto gather = [&](const auto& items, const auto& paths, auto& pointers) {
    using Id = typename std::decay_t<decltype(items)>::key_type;
    auto path = paths.begin();
    for (const auto& [id, item] : items) {
      if (path == paths.end() || path->first != id) path = paths.find(id);
      pointers.push_back(&item);
      stale.push_back(
          {[](const void* raw) { return model::EntityRef(*static_cast<const Id*>(raw)); },
           &id,
           &path->second,
           {}});
      ++path;
    }
  };
  gather(set.requirements, set.requirement_paths, requirement_items);
  gather(set.needs, set.need_paths, need_items);
  std::vector<char> current(stale.size(), 0);
  util::parallel_for(stale.size(), util::thread_count_for(stale.size(), 256), [&](std::size_t i) {
    const auto check = [&](const auto& item) {
      // Loading compared most items already; only a stale item's fresh hash is asked again.
      switch (item.stored_hash_check.state) {
        case model::StoredHash::kCurrent:
          current[i] = 1;
          return;
        case model::StoredHash::kStale:
          if (item.content_hash || include_missing) {
            if (with_hashes) stale[i].hash = item.compute_content_hash();
          } else {
            current[i] = 1;
          }
          return;
        case model::StoredHash::kUnchecked:
          break;
      }
      std::string hash = item.compute_content_hash();
      if (item.content_hash ? *item.content_hash != hash : include_missing) {
        if (with_hashes) stale[i].hash = hash;
      } else {
        current[i] = 1;
      }
    };
    if (i < requirement_items.size()) {
      check(*requirement_items[i]);
    } else {
      check(*need_items[i - requirement_items.size()]);
    }
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < stale.size(); ++i) {
    if (current[i] != 0) continue;
    if (kept != i) stale[kept] = std::move(stale[i]);
    ++kept;
  }
  stale.erase(stale.begin() + static_cast<std::ptrdiff_t>(kept), stale.end());
  if (stale.size() < stale.capacity() / 2) stale.shrink_to_fit();
  return stale;
}

}  // namespace vell::repository
