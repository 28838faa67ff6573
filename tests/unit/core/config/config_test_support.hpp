#pragma once
// Helpers shared by the configuration tests: fixture paths, documents assembled from the
// minimal configuration with some tables replaced, and a compact view of reader errors.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/config/config.hpp"
#include "toml/codec.hpp"

namespace vell::config::testing {

/// The folder of the configuration fixtures.
inline std::filesystem::path fixture_dir() {
  return std::filesystem::path(VELL_TEST_DATA) / "unit/core/config/fixtures";
}

/// The folder of the configuration golden files.
inline std::filesystem::path golden_dir() {
  return std::filesystem::path(VELL_TEST_DATA) / "golden/config";
}

/// The tables of the minimal valid configuration, each with its header, in file order.
inline const std::map<std::string, std::string>& minimal_tables() {
  static const std::map<std::string, std::string> tables = {
      {"01 schema_version", "schema_version = 1\n"},
      {"02 project", "[project]\nname = \"p\"\nversion = \"1.0.0\"\n"},
      {"03 identification", "[identification]\n"},
      {"04 categories", "[categories]\n"},
      {"05 types", "[types]\nallowed = [\"Functional\"]\n"},
      {"06 verification",
       "[verification]\nmethods = [\"Test\"]\nlevels = [\"System\"]\nphases = [\"Dev\"]\n"},
      {"07 lifecycle", "[lifecycle]\nstates = [\"Draft\"]\ndefault_state = \"Draft\"\n"},
      {"08 priority", "[priority]\nlevels = [\"Medium\"]\n"},
      {"09 criticality", "[criticality]\nlevels = [\"Low\"]\n"},
      {"10 validation",
       "[validation]\nrequire_rationale = false\nrequire_verification_method = false\n"
       "forbid_orphans = false\nforbid_circular_traces = false\nallow_tbd = true\n"
       "allow_tbr = true\n"},
  };
  return tables;
}

/// The minimal configuration with tables replaced (a replacement names the table without its
/// number, e.g. "project"; nullopt drops it) and `tail` appended at the end.
inline std::string document(const std::map<std::string, std::optional<std::string>>& replaced,
                            const std::string& tail = "") {
  std::string text;
  for (const auto& [numbered, body] : minimal_tables()) {
    const std::string name = numbered.substr(3);
    auto found = replaced.find(name);
    if (found == replaced.end()) {
      text += body;
    } else if (found->second) {
      text += *found->second;
    }
  }
  return text + tail;
}

/// A reader error as "line:column message @key.path" for case tables.
inline std::string summary(const toml::Error& error, const std::string& text) {
  std::string out;
  if (error.span) {
    const auto position = toml::locate(text, error.span->begin);
    out += std::to_string(position.line) + ":" + std::to_string(position.column) + " ";
  }
  out += error.message;
  std::string path;
  for (const auto& key : error.key_path) {
    path += (path.empty() ? "" : ".") + key;
  }
  return out + " @" + path;
}

/// Reads `text` as a whole configuration record; the error as summary().
inline util::Expected<Config, std::string> read_config(const std::string& text) {
  auto config = toml::read_document<Config>(text);
  if (!config) return util::unexpected(summary(config.error(), text));
  return std::move(config).value();
}

}  // namespace vell::config::testing
