#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "toml/record.hpp"

namespace vell::config {

/// The `[identification]` table: how requirement ids are formed.
/// A value-initialised record is the scheme used when a key is absent.
struct IdentificationScheme {
  std::optional<std::string> id_pattern;
  std::string id_separator = "-";  // between prefix, category key and number
  std::string prefix = "REQ";      // first part of every requirement id
  std::size_t zero_padding = 4;    // minimum digits of the number part

  bool operator==(const IdentificationScheme&) const = default;
};

/// The record description (keys, defaults, docs) of `IdentificationScheme`.
const toml::RecordDescription<IdentificationScheme>& describe(toml::Tag<IdentificationScheme>);

}  // namespace vell::config
