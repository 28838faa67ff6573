#pragma once
// The risk group of a requirement: hazards, mitigations, a failure-mode analysis reference and
// two flags. Carried, never interpreted, and outside the content hash.

#include <optional>
#include <string>
#include <vector>

#include "toml/record.hpp"

namespace vell::model {

struct Risk {
  std::vector<std::string> hazards;
  std::vector<std::string> mitigations;
  std::optional<std::string> fmea_ref;
  bool safety_critical = false;
  bool security_sensitive = false;

  bool operator==(const Risk&) const = default;
};

/// The record description of `Risk`, for the record codec.
const toml::RecordDescription<Risk>& describe(toml::Tag<Risk>);

}  // namespace vell::model
