#pragma once
// The record, kept inside each skills folder, of what was installed there.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::cli::skills {

inline constexpr std::string_view kManifestName = ".vell-skills.json";

// Built-in path ("vell-requirements/SKILL.md") to the SHA-256 of what was installed there.
using Manifest = std::map<std::string, std::string, std::less<>>;

// Lower-case hexadecimal SHA-256 of the text's bytes (64 digits).
std::string sha256(std::string_view text);

// The manifest of `folder`; a missing, unreadable or malformed one reads as empty.
Manifest read_manifest(const std::filesystem::path& folder);

// The manifest's file text: a JSON object in key order, two-space indentation, final newline.
std::string manifest_text(const Manifest& manifest);

// Writes the manifest into `folder`.
util::Expected<void, CommandError> write_manifest(const std::filesystem::path& folder,
                                                  const Manifest& manifest);

}  // namespace vell::cli::skills
