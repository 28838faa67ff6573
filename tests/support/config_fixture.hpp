#pragma once
// The one full configuration the tests and the benchmarks start from (tests/fixtures/config.toml),
// whole or with some of its tables replaced.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch_dir.hpp"

namespace vell::test_support {

/// The fixture file.
inline std::filesystem::path config_fixture_path() {
  return std::filesystem::path(VELL_TEST_DATA) / "fixtures" / "config.toml";
}

/// The fixture's text.
inline const std::string& config_fixture() {
  static const std::string text = read_text(config_fixture_path());
  return text;
}

/// The fixture cut into its tables, in file order, each named by its header ("project") and
/// holding its text with the header; the root keys before the first header are named
/// "schema_version".
inline const std::vector<std::pair<std::string, std::string>>& config_tables() {
  static const std::vector<std::pair<std::string, std::string>> tables = [] {
    std::vector<std::pair<std::string, std::string>> cut{{"schema_version", ""}};
    const std::string& text = config_fixture();
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      const std::string line = text.substr(at, end - at);
      if (line.front() == '[') cut.emplace_back(line.substr(1, line.find(']') - 1), "");
      cut.back().second += line;
      at = end;
    }
    return cut;
  }();
  return tables;
}

/// The fixture with tables replaced (by name, e.g. "project"; nullopt drops the table) and
/// `tail` appended. Replacements that are plain key lines rather than tables go right after
/// `schema_version`, where they still belong to the root table.
inline std::string config_document(
    const std::map<std::string, std::optional<std::string>>& replaced = {},
    const std::string& tail = "") {
  std::string keys;
  std::string tables;
  for (const auto& [name, body] : config_tables()) {
    const auto found = replaced.find(name);
    const std::optional<std::string> text = found == replaced.end() ? body : found->second;
    if (!text) continue;
    (text->empty() || text->front() == '[' ? tables : keys) += *text;
  }
  return keys + tables + tail;
}

}  // namespace vell::test_support
