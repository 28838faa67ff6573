#pragma once

#include <string>
#include <vector>

#include "toml/record.hpp"
#include "util/json_value.hpp"

namespace vell::config {

/// The `[repository]` table: where item files live and what the repository must contain.
/// A value-initialised record is the layout used when the table is absent.
struct RepositoryLayout {
  // Directories of the item files, relative to the repository root.
  std::string requirements_dir = ".vell/requirements";
  std::string stakeholders_dir = ".vell/stakeholders";
  std::string needs_dir = ".vell/needs";
  std::vector<std::string> required_files;
  std::vector<std::string> required_dirs;

  bool operator==(const RepositoryLayout&) const = default;
};

/// The record description (keys, defaults, docs) of `RepositoryLayout`.
const toml::RecordDescription<RepositoryLayout>& describe(toml::Tag<RepositoryLayout>);

/// The layout as a generic JSON object with every key (printed in sorted key order).
util::JsonValue serialize(const RepositoryLayout& value);

}  // namespace vell::config
