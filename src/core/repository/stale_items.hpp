#pragma once
// The items of a loaded set whose stored content hash is stale, as the set holds them. A large
// set's dry-run report names every such item beside the set, so an entry keeps only the fresh
// hash and points at the item's id and path where the set keeps them.

#include <string>
#include <vector>

#include "core/model/entity_ref.hpp"
#include "core/repository/requirement_set.hpp"
#include "toml/compact_text.hpp"

namespace vell::repository {

struct StaleItem {
  model::EntityRef (*subject)(const void* id);
  const void* id;           // the key of the item's entry in its map
  const std::string* path;  // the item's entry in the path maps
  toml::CompactText hash;   // the freshly computed hash that belongs in the file, when asked for

  model::EntityRef entity() const { return subject(id); }
};

/// Requirements, then needs, whose stored hash differs from the computed one (or is missing,
/// with `include_missing`), each in id order. The entries point into `set`'s maps and stay
/// valid while the maps' entries do, also once the records' contents are dropped. The fresh
/// hashes are kept only `with_hashes`: a report that names the items alone needs none.
std::vector<StaleItem> stale_items(const RequirementSetData& set, bool include_missing,
                                   bool with_hashes = true);

}  // namespace vell::repository
