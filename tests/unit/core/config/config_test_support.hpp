#pragma once
// Helpers shared by the configuration tests: fixture paths, documents assembled from the
// shared configuration fixture with some tables replaced, and a compact view of reader errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/config/config.hpp"
#include "support/config_fixture.hpp"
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

/// The shared configuration fixture with tables replaced (see test_support::config_document).
inline std::string document(const std::map<std::string, std::optional<std::string>>& replaced,
                            const std::string& tail = "") {
  return test_support::config_document(replaced, tail);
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
