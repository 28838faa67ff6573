/*
 * Binds the keys that steer source scanning to ScanConfig and converts such a record to JSON.
 */
#include "core/config/scan_config.hpp"

#include "toml/json_form.hpp"

namespace vell::config {

const toml::RecordDescription<ScanConfig>& describe(toml::Tag<ScanConfig>) {
  // All three keys are defaulted, so a table may give just one, such as extensions, and leave the
  // others at their defaults. The doc texts are part of the description, so a change in what a key
  // means has to be made here too.
  static const auto description =
      toml::RecordBuilder<ScanConfig>(
          "ScanConfig",
          {.doc = "Where `vell scan` looks for `verifies` annotations in source code."})
          .defaulted("paths", &ScanConfig::paths, toml::list(toml::text()),
                     {.doc = "Directories to scan, relative to the repository root. `.gitignore` "
                             "is honoured."})
          .defaulted("exclude", &ScanConfig::exclude, toml::list(toml::text()),
                     {.doc = "Glob patterns (gitignore syntax) to skip, e.g. "
                             "`\"tests/fixtures/**\"`."})
          .defaulted("extensions", &ScanConfig::extensions, toml::list(toml::text()),
                     {.doc = "File extensions to read."})
          .build();
  return description;
}

util::JsonValue serialize(const ScanConfig& value) { return toml::to_json_value(value); }

}  // namespace vell::config
