#pragma once
// One requirement or need whose stored content hash is missing or out of date.

#include <string>

#include "core/model/entity_ref.hpp"

namespace vell::repository {

struct StaleHash {
  model::EntityRef entity;
  std::string path;            // the file the item was loaded from, as in the set's paths
  std::string hash;            // the freshly computed hash that belongs in the file

  bool operator==(const StaleHash&) const = default;
};

}  // namespace vell::repository
