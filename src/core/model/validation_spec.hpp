#pragma once
// The validation group of a requirement (how it is validated with its stakeholders). Unrelated
// to the `[validation]` switches of the project configuration; outside the content hash.

#include <optional>
#include <string>

#include "core/model/ids.hpp"
#include "toml/record.hpp"

namespace vell::model {

struct ValidationSpec {
  std::optional<std::string> method;
  std::optional<StakeholderId> stakeholder;
  std::optional<std::string> acceptance_criteria;
  std::optional<std::string> status;

  bool operator==(const ValidationSpec&) const = default;
};

/// The record description of `ValidationSpec`, for the record codec.
const toml::RecordDescription<ValidationSpec>& describe(toml::Tag<ValidationSpec>);

}  // namespace vell::model
