#pragma once
// The requirements added, removed and modified between two revisions.

#include <string>
#include <vector>

#include "core/model/ids.hpp"

namespace vell::git {

struct ModifiedRequirement {
  model::RequirementId id;
  bool cosmetic = false;  // the records differ but their content hashes are equal

  bool operator==(const ModifiedRequirement&) const = default;
};

struct RequirementDiff {
  std::string from;  // the first revision as given
  std::string to;    // the second revision as given
  std::vector<model::RequirementId> added;
  std::vector<model::RequirementId> removed;
  std::vector<ModifiedRequirement> modified;
};

}  // namespace vell::git
