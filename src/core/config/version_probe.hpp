#pragma once
// The format version alone, read before the configuration itself so that a file written for
// another version is reported as such rather than by the first key that version changed.

#include <cstdint>
#include <optional>

#include "toml/record.hpp"

namespace vell::config {

/// The top-level `schema_version` of a configuration; every other key is skipped.
struct VersionProbe {
  std::optional<std::uint32_t> schema_version;
};

/// The record description of `VersionProbe` (ignores unknown keys).
const toml::RecordDescription<VersionProbe>& describe(toml::Tag<VersionProbe>);

}  // namespace vell::config
