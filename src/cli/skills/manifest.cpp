#include "cli/skills/manifest.hpp"

#include <nlohmann/json.hpp>

#include "cli/file_write.hpp"
#include "util/read_file.hpp"
#include "util/json_value.hpp"
#include "util/json_writer.hpp"
#include "util/sha256.hpp"

namespace vell::cli::skills {

std::string sha256(std::string_view text) {
  auto digest = util::sha256_hex(text);
  // A failed digest is an empty text, which no stored hash equals: the file then counts as
  // edited and is kept, the safe side.
  return digest ? *digest : std::string();
}

Manifest read_manifest(const std::filesystem::path& folder) {
  auto text = util::read_text_file(folder / kManifestName);
  if (!text) return {};
  // The non-throwing parse: a malformed manifest is no failure, it counts as empty.
  const auto document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return {};
  Manifest manifest;
  for (const auto& [key, value] : document.items()) {
    if (!value.is_string()) return {};
    manifest.insert_or_assign(key, value.get<std::string>());
  }
  return manifest;
}

std::string manifest_text(const Manifest& manifest) {
  util::JsonValue object = util::JsonValue::object();
  for (const auto& [path, hash] : manifest) object.set(path, hash);
  return util::to_json_text(object) + "\n";
}

util::Expected<void, CommandError> write_manifest(const std::filesystem::path& folder,
                                                  const Manifest& manifest) {
  return write_text_file(folder / kManifestName, manifest_text(manifest));
}

}  // namespace vell::cli::skills
