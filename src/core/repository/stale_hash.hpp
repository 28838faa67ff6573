#pragma once
// One requirement or need whose stored content hash is missing or out of date.

#include <string>

#include "core/model/entity_ref.hpp"
#include "toml/compact_text.hpp"

namespace vell::repository {

struct StaleHash {
  model::EntityRef entity;
  std::string path;        // the file the item was loaded from, as in the set's paths
  toml::CompactText hash;  // the freshly computed hash that belongs in the file; compact, as a
                           // large set's rehash may list every item beside the set

  bool operator==(const StaleHash&) const = default;
};

}  // namespace vell::repository
