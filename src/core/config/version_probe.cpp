/*
 * Registers `schema_version` as optional, so a configuration without it gives an empty value, and
 * lets other keys pass unread.
 */
#include "core/config/version_probe.hpp"

namespace vell::config {

const toml::RecordDescription<VersionProbe>& describe(toml::Tag<VersionProbe>) {
  static const auto description =
      toml::RecordBuilder<VersionProbe>("VersionProbe", {.ignore_unknown = true})
          .optional("schema_version", &VersionProbe::schema_version, toml::u32())
          .build();
  return description;
}

}  // namespace vell::config
