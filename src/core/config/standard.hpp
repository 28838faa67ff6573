#pragma once

#include <optional>
#include <string>

#include "toml/record.hpp"

namespace vell::config {

/// One `[[standards]]` entry: an external standard the project declares it follows.
struct Standard {
  std::string id;
  std::string title;
  std::optional<std::string> revision;

  bool operator==(const Standard&) const = default;
};

/// The record description (keys, defaults, docs) of `Standard`.
const toml::RecordDescription<Standard>& describe(toml::Tag<Standard>);

}  // namespace vell::config
