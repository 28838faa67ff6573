#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "toml/record.hpp"

namespace vell::config {

/// One requirement category, the value of a `[categories.KEY]` table.
struct Category {
  std::string name;
  std::uint8_t level = 0;
  std::optional<std::string> description;
  bool is_root = false;

  bool operator==(const Category&) const = default;
};

/// Categories by key; std::string orders by unsigned bytes, which is the order ids and patterns
/// use.
using CategoryMap = std::map<std::string, Category>;

/// The record description (keys, defaults, docs) of `Category`.
const toml::RecordDescription<Category>& describe(toml::Tag<Category>);

}  // namespace vell::config
