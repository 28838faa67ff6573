#pragma once
// The one way existing item files change: an edit of the parsed document that keeps comments
// and layout, written back only when the text changed, and then by atomic replacement so an
// interrupted write never leaves half a file.

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/model/vell_error.hpp"
#include "toml/editor.hpp"
#include "util/expected.hpp"

namespace vell::repository {

/// An edit applied to a whole document; its error ends the edit and nothing is written.
using DocumentEdit = std::function<util::Expected<void, toml::Error>(toml::EditDocument&)>;

/// Applies `edit` to the file at `path`; true when the file was rewritten, false when its text
/// would not change (the file is then left alone). `Io` or `TomlEdit` on failure.
model::Result<bool> edit_toml_file(const std::filesystem::path& path, const DocumentEdit& edit);

/// Sets the top-level `content_hash` of a requirement or need file; true when it changed.
model::Result<bool> write_content_hash(const std::filesystem::path& path, std::string_view hash);

}  // namespace vell::repository
