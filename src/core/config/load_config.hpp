#pragma once

#include <cstdint>
#include <filesystem>

#include "core/config/config.hpp"
#include "core/model/vell_error.hpp"

namespace vell::config {

/// The only configuration format version this build reads.
inline constexpr std::uint32_t kSupportedSchemaVersion = 1;

/// Reads `.vell/config.toml` at `path` (used as given in errors): `Io` when it cannot be read as
/// UTF-8 text, `UnsupportedSchemaVersion` for another format version, `TomlParse` otherwise.
model::Result<Config> load_config(const std::filesystem::path& path);

}  // namespace vell::config
