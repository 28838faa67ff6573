#include "core/config/load_config.hpp"

#include <string>
#include <utility>

#include "core/config/version_probe.hpp"
#include "toml/reader.hpp"
#include "util/read_file.hpp"

namespace vell::config {
model::Result<Config> load_config(const std::filesystem::path& path) {
  auto read = util::read_text_file(path);
  if (!read) {
    return util::unexpected(model::io_error(path, read.error()));
  }
  const std::string& text = *read;

  // A probe that cannot be read (bad syntax, a schema_version out of range) is dropped: the
  // full reading below reports the same fault with its position.
  if (auto probe = toml::read_document<VersionProbe>(text)) {
    const std::uint32_t found = probe->schema_version.value_or(0);
    if (found != kSupportedSchemaVersion) {
      return util::unexpected(model::VellError(
          model::errors::UnsupportedSchemaVersion{path, found, kSupportedSchemaVersion}));
    }
  }

  auto config = toml::read_document<Config>(text);
  if (!config) {
    return util::unexpected(model::VellError(
        model::errors::TomlParse{path, model::Cause{config.error().render(), {}}}));
  }
  return std::move(config).value();
}

}  // namespace vell::config
