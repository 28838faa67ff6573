#pragma once
// Helpers shared by the configuration tests: fixture paths, documents assembled from the
// minimal configuration with some tables replaced, and a compact view of reader errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
/// number, e.g. "project"; nullopt drops it) and `tail` appended at the end. Replacements
/// that are plain key lines rather than tables go right after `schema_version`, where they
/// still belong to the root table.
inline std::string document(const std::map<std::string, std::optional<std::string>>& replaced,
                            const std::string& tail = "") {
  std::string keys;
  std::string tables;
  for (const auto& [numbered, body] : minimal_tables()) {
    const std::string name = numbered.substr(3);
    auto found = replaced.find(name);
    const std::optional<std::string> text = found == replaced.end() ? body : found->second;
    if (!text) continue;
    (text->empty() || text->front() == '[' ? tables : keys) += *text;
  }
  return keys + tables + tail;
}

/// The minimal configuration with top-level `keys` (key = value lines) after schema_version.
inline std::string with_top_level(const std::string& keys) {
  return document({{"schema_version", "schema_version = 1\n" + keys}});
}

/// A reader error as "message @key.path `text at the span`" for case tables; the text at the
/// span is cut at its first line feed, and "<no span>" stands in when there is none.
inline std::string summary(const toml::Error& error, const std::string& text) {
  std::string path;
  for (const auto& key : error.key_path) {
    path += (path.empty() ? "" : ".") + key;
  }
  std::string at = "<no span>";
  if (error.span) {
    at = text.substr(error.span->begin, error.span->end - error.span->begin);
    at = "`" + at.substr(0, at.find('\n')) + "`";
  }
  return error.message + " @" + path + " " + at;
}

/// Reads `text` as a whole configuration record; the error as summary().
inline util::Expected<Config, std::string> read_config(const std::string& text) {
  auto config = toml::read_document<Config>(text);
  if (!config) return util::unexpected(summary(config.error(), text));
  return std::move(config).value();
}

/// One document that must fail to read, with the expected summary().
struct ErrorCase {
  const char* name;
  std::string text;
  std::string expected;
};

/// Checks every case of the table; a document that reads is a failure of its case.
inline void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    auto config = read_config(c.text);
    if (config.has_value()) {
      ADD_FAILURE() << c.name << ": read without error";
    } else {
      EXPECT_EQ(config.error(), c.expected) << c.name;
    }
  }
}

/// Reads a document that must be valid.
inline Config expect_config(const std::string& text) {
  auto config = read_config(text);
  EXPECT_TRUE(config.has_value()) << (config.has_value() ? "" : config.error()) << "\n" << text;
  return config.has_value() ? std::move(config).value() : Config{};
}

}  // namespace vell::config::testing
