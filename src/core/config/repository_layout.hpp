#pragma once

#include <string>
#include <vector>

#include "toml/record.hpp"
#include "util/json_value.hpp"

namespace vell::config {

/// Default directory of the requirement files, relative to the repository root.
std::string default_requirements_dir();
/// Default directory of the stakeholder files, relative to the repository root.
std::string default_stakeholders_dir();
/// Default directory of the need files, relative to the repository root.
std::string default_needs_dir();

/// The `[repository]` table: where item files live and what the repository must contain.
/// A value-initialised record is the layout used when the table is absent.
struct RepositoryLayout {
  std::string requirements_dir = default_requirements_dir();
  std::string stakeholders_dir = default_stakeholders_dir();
  std::string needs_dir = default_needs_dir();
  std::vector<std::string> required_files;
  std::vector<std::string> required_dirs;

  bool operator==(const RepositoryLayout&) const = default;
};

/// The record description (keys, defaults, docs) of `RepositoryLayout`.
const toml::RecordDescription<RepositoryLayout>& describe(toml::Tag<RepositoryLayout>);

/// The layout as a generic JSON object with every key (printed in sorted key order).
util::JsonValue serialize(const RepositoryLayout& value);

}  // namespace vell::config
