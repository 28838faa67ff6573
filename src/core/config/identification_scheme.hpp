#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "toml/record.hpp"

namespace vell::config {

/// Default text between prefix, category key and number of a requirement id.
std::string default_separator();
/// Default first part of every requirement id.
std::string default_prefix();

/// Default minimum number of digits of the number part of a requirement id.
inline constexpr std::size_t kDefaultZeroPadding = 4;

/// The `[identification]` table: how requirement ids are formed.
struct IdentificationScheme {
  std::optional<std::string> id_pattern;
  std::string id_separator = default_separator();
  std::string prefix = default_prefix();
  std::size_t zero_padding = kDefaultZeroPadding;

  bool operator==(const IdentificationScheme&) const = default;
};

/// The record description (keys, defaults, docs) of `IdentificationScheme`.
const toml::RecordDescription<IdentificationScheme>& describe(toml::Tag<IdentificationScheme>);

}  // namespace vell::config
