#pragma once

#include <string>
#include <vector>

#include "toml/record.hpp"
#include "util/json_value.hpp"

namespace vell::config {

/// The `[scan]` table: where the source scan looks for `verifies` annotations.
/// A value-initialised record is the settings used when the table is absent.
struct ScanConfig {
  std::vector<std::string> paths = {"."};  // the repository root alone
  std::vector<std::string> exclude;
  // Without leading dots.
  std::vector<std::string> extensions = {"rs",  "py",   "go", "ts",    "tsx", "js",
                                         "jsx", "java", "kt", "c",     "cc",  "cpp",
                                         "h",   "hpp",  "cs", "swift", "rb"};

  bool operator==(const ScanConfig&) const = default;
};

/// The record description (keys, defaults, docs) of `ScanConfig`.
const toml::RecordDescription<ScanConfig>& describe(toml::Tag<ScanConfig>);

/// The scan settings as a generic JSON object with every key (printed in sorted key order).
util::JsonValue serialize(const ScanConfig& value);

}  // namespace vell::config
