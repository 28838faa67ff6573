#pragma once
// One link of a requirement to an item kept outside the repository. Outside the content hash.

#include <string>

#include "toml/record.hpp"

namespace vell::model {

struct ExternalTrace {
  toml::CompactText type;
  toml::CompactText ref;

  bool operator==(const ExternalTrace&) const = default;
};

/// The record description of `ExternalTrace`, for the record codec.
const toml::RecordDescription<ExternalTrace>& describe(toml::Tag<ExternalTrace>);

}  // namespace vell::model
