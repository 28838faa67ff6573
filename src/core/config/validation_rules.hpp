#pragma once

#include <string>
#include <vector>

#include "toml/record.hpp"

namespace vell::config {

/// The `[validation]` table: switches and word lists that steer the lint checks.
struct ValidationRules {
  bool require_rationale = false;
  bool require_verification_method = false;
  std::vector<std::string> require_parent_for_categories;
  bool forbid_orphans = false;
  bool forbid_circular_traces = false;
  bool allow_tbd = false;
  bool allow_tbr = false;
  std::vector<std::string> shall_keywords;
  std::vector<std::string> forbidden_keywords;

  bool operator==(const ValidationRules&) const = default;
};

/// The record description (keys, defaults, docs) of `ValidationRules`.
const toml::RecordDescription<ValidationRules>& describe(toml::Tag<ValidationRules>);

}  // namespace vell::config
